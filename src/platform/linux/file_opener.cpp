#include "platform/linux/file_opener.hpp"

#include <gio/gio.h>

#include <memory>

namespace zl::gtk {

void GioFileOpener::open(const std::filesystem::path& file) {
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr),
                                                  &g_free);
    if (!uri)
        return;
    // Launching returns once the program is spawned; the saved path is the
    // answer whether or not a viewer could be started.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &error))
        g_clear_error(&error);
}

} // namespace zl::gtk
