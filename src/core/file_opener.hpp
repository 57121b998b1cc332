#pragma once
// Opens a file with the user's default program for its type. Fire and forget:
// it returns as soon as the program is asked to start, never waits for it, and
// a failure to start is not the caller's concern.
#include <filesystem>

namespace zl {

class FileOpener {
  public:
    virtual ~FileOpener() = default;
    virtual void open(const std::filesystem::path& file) = 0;
};

} // namespace zl
