#pragma once
// Where the host keeps and writes files. The platform fills it in; tests point it
// at temporary folders.
#include <filesystem>

namespace zl {

struct Folders {
    std::filesystem::path config;    // per-user settings folder, already including the application identifier
    std::filesystem::path downloads; // the user's Downloads folder
    std::filesystem::path temp;      // the temporary folder
};

} // namespace zl
