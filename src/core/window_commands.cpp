/*
 * Registers the page's window commands in the command table. Most of them find the main window in
 * the host services, forward to one WindowPort operation, turn its error into the command's error
 * and answer null or a boolean. Closing reads the printer settings on every call to choose between
 * hiding to the tray and closing.
 */
#include "core/window_commands.hpp"

#include "core/command_table.hpp"
#include "core/config.hpp"
#include "core/host_services.hpp"
#include "core/printer_store.hpp"
#include "core/window_port.hpp"

namespace zl {
namespace {

// A missing window is an error for the commands that act on it; window_is_maximized answers false
// instead.
Result<WindowPort*> main_window(HostServices& host) {
    if (host.window == nullptr)
        return fail("نافذة التطبيق غير متاحة");
    return host.window;
}

// Wraps an operation that answers nothing as a command answering null.
CommandHandler window_action(Result<void> (WindowPort::*action)()) {
    // The member-function pointer is captured by value, so one wrapper serves minimize,
    // start_dragging and print.
    return [action](const Json&, HostServices& host) -> Result<Json> {
        auto window = main_window(host);
        if (!window)
            return fail(window.error());
        if (auto done = ((*window)->*action)(); !done)
            return fail(done.error());
        return Json(nullptr);
    };
}

} // namespace

bool close_hides_to_tray(const Folders& folders) {
    return load_printer_config(folders).minimize_to_tray;
}

void add_window_commands(CommandTable& table) {
    table.add("window_minimize", window_action(&WindowPort::minimize));
    table.add("window_start_dragging", window_action(&WindowPort::start_dragging));
    table.add("window_print", window_action(&WindowPort::print));

    table.add("window_toggle_maximize", [](const Json&, HostServices& host) -> Result<Json> {
        auto window = main_window(host);
        if (!window)
            return fail(window.error());
        // Reads the current state and sets its opposite, then answers the new state; a failed read
        // leaves the window untouched.
        auto maximized = (*window)->is_maximized();
        if (!maximized)
            return fail(maximized.error());
        if (auto done = (*window)->set_maximized(!*maximized); !done)
            return fail(done.error());
        return Json(!*maximized);
    });

    table.add("window_is_maximized", [](const Json&, HostServices& host) -> Result<Json> {
        if (host.window == nullptr)
            return Json(false);
        return Json(host.window->is_maximized().value_or(false));
    });

    table.add("window_close", [](const Json&, HostServices& host) -> Result<Json> {
        auto window = main_window(host);
        if (!window)
            return fail(window.error());
        // The settings are loaded on each close, so a change takes effect without a restart.
        auto done = close_hides_to_tray(host.folders) ? (*window)->hide() : (*window)->close();
        if (!done)
            return fail(done.error());
        return Json(nullptr);
    });

    table.add("get_desktop_info", [](const Json&, HostServices&) -> Result<Json> {
        return Json{{"version", build_config().version},
                    {"os", std::string(build_os())},
                    {"arch", std::string(build_arch())}};
    });
}

} // namespace zl
