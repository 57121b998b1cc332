// Registers the update service: the manifest at the service origin, the release
// key of this build, and installation by replacing the installed program.
#include "core/config.hpp"
#include "core/updater.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/updater_install.hpp"

#include <glib.h>

#ifndef ZL_UPDATE_PUBLIC_KEY
#error "ZL_UPDATE_PUBLIC_KEY must be set by the build"
#endif

namespace zl::gtk {
namespace {

ManifestUpdater& updater() {
    static ManifestUpdater instance([] {
        const AppConfig config = build_config();
        return UpdaterConfig{
            .endpoint = update_endpoint(config),
            .public_key = ZL_UPDATE_PUBLIC_KEY,
            .current_version = config.version,
            .platform = update_platform_key(),
            .download_dir = g_get_tmp_dir(),
            .install =
                [](const std::filesystem::path& verified) {
                    return replace_program(verified, installed_program());
                },
        };
    }());
    return instance;
}

[[maybe_unused]] const bool registered = register_plugin({
    .name = "updater",
    .register_services = [](HostServices& s) { s.updater = &updater(); },
    .setup = {},
    .closed = {},
});

} // namespace
} // namespace zl::gtk
