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

// Writes the bytes and answers the full path of the file written. Errors are
// the user's Arabic texts. `now` stamps a name that is taken in Downloads.
Result<std::filesystem::path>
save_pdf(const Folders& folders, std::string_view filename, std::span<const std::uint8_t> bytes,
         bool to_downloads,
         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace zl
