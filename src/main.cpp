// Zellamo Desktop: start-up in a fixed order.
//   1. the host services (the plugins' own, then the single instance);
//   2. the command table;
//   3. the application context, built on a thread with an 8 MiB stack;
//   4. the window shell and its event loop.
// No command-line option is read; a second start hands over and ends.
#include "core/app_context.hpp"
#include "core/commands.hpp"
#include "platform/linux/desktop_app.hpp"
#include "platform/linux/folders.hpp"
#include "platform/linux/single_instance.hpp"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int failure_exit_code = 101;

struct ContextJob {
    zl::Result<std::unique_ptr<zl::AppContext>> result = zl::fail("not built");
};

void* build_context(void* job) {
    static_cast<ContextJob*>(job)->result = zl::build_app_context(zl::embedded_assets());
    return nullptr;
}

// The context is built on its own thread with a large stack and handed back.
zl::Result<std::unique_ptr<zl::AppContext>> build_context_on_big_stack() {
    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, build_context, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::exit(failure_exit_code);
    }
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

} // namespace

int main() {
    const zl::AppConfig config = zl::build_config();
    g_set_prgname("zellamo-desktop");
    g_set_application_name(config.product_name.c_str());

    zl::HostServices services;
    for (zl::gtk::Plugin& plugin : zl::gtk::registered_plugins())
        if (plugin.register_services)
            plugin.register_services(services);
    services.folders = zl::gtk::user_folders(config.identifier);

    // Without a runtime folder there is no way to find a running copy; the
    // program then runs on its own rather than not at all.
    zl::gtk::SingleInstance instance(zl::gtk::runtime_folder(config.identifier));
    auto role = instance.claim();
    if (role && *role == zl::gtk::SingleInstance::Role::handed_over)
        return 0;

    zl::CommandTable table = zl::build_command_table();

    auto context = build_context_on_big_stack();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return failure_exit_code;
    }

    zl::gtk::DesktopApp app(**context, std::move(table), std::move(services));
    instance.listen([&app] { app.show_main_window(); });
    auto exit_code = app.run();
    if (!exit_code) {
        std::fprintf(stderr, "error while running Zellamo Desktop: %s\n",
                     exit_code.error().c_str());
        return failure_exit_code;
    }
    return *exit_code;
}
