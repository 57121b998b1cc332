#pragma once
// Installing a verified update on Linux: the downloaded file is the new program
// itself, and it takes the place of the installed one in a single rename, so a
// crash at any moment leaves either the old or the new program, never half of one.
#include "core/result.hpp"

#include <filesystem>

namespace zl::gtk {

// The program file this process was started from, read once (before any update
// replaces it, after which /proc/self/exe names a deleted file).
const std::filesystem::path& installed_program();

// Copies `verified` next to `target` (same folder, so the rename is atomic), with
// the target's permissions, flushes it and renames it over the target.
Result<void> replace_program(const std::filesystem::path& verified,
                             const std::filesystem::path& target);

} // namespace zl::gtk
