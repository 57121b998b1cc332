/*
 * Saves PDF bytes into a folder and cleans names for downloaded files. save_pdf cleans the name
 * with pdf_file_name and picks a folder with pdf_folder. It then either replaces the file of that
 * name in the temporary subfolder or, in Downloads, calls save_new_file, which never overwrites an
 * existing file. download_file_name cleans a suggested name the same way but adds no extension.
 */
#include "core/pdf_save.hpp"

#include "core/fill.hpp"

#include "core/file_write.hpp"
#include "core/trim.hpp"

#include <algorithm>
#include <system_error>

namespace zl {

namespace {

// Characters Windows refuses in a file name, the two path separators among
// them; NUL would silently cut the name short at the system call.
bool forbidden(char c) {
    constexpr std::string_view set = "\"*/:<>?\\|";
    return c == '\0' || set.find(c) != std::string_view::npos;
}

bool ends_with_pdf(std::string_view name) {
    if (name.size() < 4)
        return false;
    auto tail = name.substr(name.size() - 4);
    return std::ranges::equal(tail, std::string_view(".pdf"), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

} // namespace

std::string pdf_file_name(std::string_view filename) {
    std::string name(filename);
    // Each forbidden character becomes '-', so "a/b:c" ends up as "a-b-c.pdf".
    std::ranges::replace_if(name, forbidden, '-');
    // The emptiness check uses the trimmed name, but the name returned keeps its blanks.
    if (trim(name).empty())
        return "zellamo-cards.pdf";
    // The match ignores letter case, so "Cards.PDF" is kept as it is.
    if (ends_with_pdf(name))
        return name;
    return name + ".pdf";
}

std::filesystem::path pdf_folder(const Folders& folders, bool to_downloads) {
    if (to_downloads && !folders.downloads.empty())
        return folders.downloads;
    return folders.temp / "zellamo-pdfs";
}

Result<std::filesystem::path> save_pdf(const Folders& folders, std::string_view filename,
                                       std::span<const std::uint8_t> bytes, bool to_downloads,
                                       std::chrono::system_clock::time_point now) {
    const auto name = pdf_file_name(filename);
    // Same condition as in pdf_folder, so it tells which folder was picked.
    const bool in_downloads = to_downloads && !folders.downloads.empty();
    const auto folder = pdf_folder(folders, to_downloads);
    // An empty temporary folder would give the relative path "zellamo-pdfs", which this refuses.
    if (folder.empty() || folder.is_relative())
        return fail("تعذر تجهيز مجلد الحفظ: no folder to save in");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(fill("تعذر تجهيز مجلد الحفظ: {}", {ec.message()}));

    // The temporary copy is replaced on each save through the rename that WriteMode::replace
    // performs.
    if (!in_downloads) {
        auto file = folder / name;
        if (auto written = write_file(file, bytes, WriteMode::replace); !written)
            return fail(fill("تعذر حفظ ملف PDF: {}", {written.error()}));
        return file;
    }

    return save_new_file(folder, name, bytes, now, "تعذر حفظ ملف PDF: {}", ".pdf");
}

Result<std::filesystem::path> save_new_file(const std::filesystem::path& folder,
                                            std::string_view name,
                                            std::span<const std::uint8_t> bytes,
                                            std::chrono::system_clock::time_point now,
                                            std::string_view failure,
                                            std::string_view stamped_extension) {
    // The name, then the name stamped with the seconds. Two saves within one
    // second would meet again on the stamped name, so a counter follows rather
    // than an overwrite.
    const std::filesystem::path plain(name);
    const auto stem = plain.stem().string();
    const auto extension =
        stamped_extension.empty() ? plain.extension().string() : std::string(stamped_extension);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // For "cards.pdf" and a stamp S, the names tried are "cards.pdf", "cards-S.pdf",
    // "cards-S-2.pdf" and so on; attempt 1 carries no counter.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = attempt == 0 ? std::string(name) : stem + "-" + std::to_string(seconds);
        if (attempt > 1)
            candidate += "-" + std::to_string(attempt);
        if (attempt > 0)
            candidate += extension;
        auto file = folder / candidate;
        bool exists = false;
        auto written = write_file(file, bytes, WriteMode::create_new, &exists);
        if (written)
            return file;
        // Only a taken name moves on to the next candidate; any other error stops at once.
        if (!exists)
            return fail(fill(failure, {written.error()}));
    }
    // Reached only when all 1000 names were taken.
    return fail(fill(failure, {std::make_error_code(std::errc::file_exists).message()}));
}

std::string download_file_name(std::string_view suggested) {
    std::string name(suggested);
    std::ranges::replace_if(name, forbidden, '-');
    // Control characters have no place in a name the user reads in a folder.
    std::ranges::replace_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '-');
    const auto kept = trim(name);
    // A name of "." or ".." names a folder, not a file, so an all-dot name falls back as well.
    if (kept.empty() || std::ranges::all_of(kept, [](char c) { return c == '.'; }))
        return "zellamo-file";
    return std::string(kept);
}

} // namespace zl
