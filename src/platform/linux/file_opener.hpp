#pragma once
// Opens a file with the desktop's default program for its type (GIO's
// content-type association), without waiting for the program.
#include "core/file_opener.hpp"

namespace zl::gtk {

class GioFileOpener final : public FileOpener {
  public:
    void open(const std::filesystem::path& file) override;
};

} // namespace zl::gtk
