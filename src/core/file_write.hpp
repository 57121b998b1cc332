#pragma once
// Writing a whole file of bytes into a folder the host does not own alone
// (the temporary folder is shared with every other user on this system).
// Neither mode ever writes through a symbolic link planted at the file's name.
#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

namespace zl {

enum class WriteMode {
    replace,    // the file takes the place of whatever had that name (a link included)
    create_new, // an existing entry of that name is an error (EEXIST), never touched
};

// The error is the system's reason; no half-written file is left behind.
// `exists` is set when create_new found the name taken.
Result<void> write_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                        WriteMode mode, bool* exists = nullptr);

} // namespace zl
