#pragma once
// Saving a PDF the page hands over (card sheets): the file name the user sees,
// and where it goes. In Downloads an existing file is never overwritten; in the
// temporary "zellamo-pdfs" folder the same name is replaced. Whatever the page
// sends as a name, the file lands inside the chosen folder.
#include "core/folders.hpp"
#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zl {

// Characters no file name may carry become hyphens; ".pdf" (any letter case)
// is kept, else appended; a name of nothing but spaces is "zellamo-cards.pdf".
std::string pdf_file_name(std::string_view filename);

// The folder a PDF goes to: Downloads when asked and known, else
// "zellamo-pdfs" in the temporary folder.
std::filesystem::path pdf_folder(const Folders& folders, bool to_downloads);

// The name a file the page downloads is saved under (a CSV export, a picture):
// the same characters become hyphens, the extension is kept as it is, and a
// name of nothing but spaces (or dots) is "zellamo-file".
std::string download_file_name(std::string_view suggested);

// Writes the bytes under `name` in `folder`, never over an existing entry: a
// taken name is followed by the name stamped with the seconds of `now`, then a
// counter. Answers the path written; `failure` is the user's text before the
// system's reason ("تعذر حفظ ملف PDF: {}"). The stamped names end in
// `stamped_extension` when given (PDFs: ".pdf"), else in the name's own.
Result<std::filesystem::path>
save_new_file(const std::filesystem::path& folder, std::string_view name,
              std::span<const std::uint8_t> bytes, std::chrono::system_clock::time_point now,
              std::string_view failure, std::string_view stamped_extension = {});

// Writes the bytes and answers the full path of the file written. Errors are
// the user's Arabic texts. `now` stamps a name that is taken in Downloads.
Result<std::filesystem::path>
save_pdf(const Folders& folders, std::string_view filename, std::span<const std::uint8_t> bytes,
         bool to_downloads,
         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace zl
