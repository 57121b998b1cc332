/*
 * Builds the host's folder paths from GLib's XDG lookups, joining the application identifier onto
 * each folder that belongs to the program itself.
 */
#include "platform/linux/folders.hpp"

#include <glib.h>

namespace zl::gtk {

Folders user_folders(std::string_view identifier) {
    Folders folders;
    const char* config = g_get_user_config_dir();
    // With no config directory, the config path is left as Folders starts it.
    if (config != nullptr && *config != '\0')
        folders.config = std::filesystem::path(config) / identifier;
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // When the XDG Downloads entry is unset, this falls back to "Downloads" under the home
    // directory.
    folders.downloads = downloads != nullptr
                            ? std::filesystem::path(downloads)
                            : std::filesystem::path(g_get_home_dir()) / "Downloads";
    folders.temp = g_get_tmp_dir();
    return folders;
}

std::filesystem::path runtime_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_runtime_dir()) / identifier;
}

std::filesystem::path data_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

std::filesystem::path cache_folder(std::string_view identifier) {
    return std::filesystem::path(g_get_user_cache_dir()) / identifier;
}

} // namespace zl::gtk
