#pragma once
// The XDG folders the host uses: the config directory plus the application
// identifier for the settings file, the user's Downloads folder, the temp folder.
#include "core/folders.hpp"

#include <filesystem>
#include <string_view>

namespace zl::gtk {

Folders user_folders(std::string_view identifier);

// Where the single-instance lock and socket live: the XDG runtime directory
// plus the application identifier.
std::filesystem::path runtime_folder(std::string_view identifier);

// The web view's storage (local storage, cache): XDG data and cache folders
// plus the application identifier.
std::filesystem::path data_folder(std::string_view identifier);
std::filesystem::path cache_folder(std::string_view identifier);

} // namespace zl::gtk
