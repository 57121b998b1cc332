#pragma once
// The running desktop application as the other Linux pieces see it. The tray,
// notifications and updates plug in through a Plugin registered from their own
// .cpp file; the spine calls each plugin at the right moment of start-up:
//
//   namespace {
//   const bool registered = zl::gtk::register_plugin({
//       .name = "tray",
//       .register_services = [](zl::HostServices& s) { s.notifier = &notifier(); },
//       .setup = [](zl::gtk::App& app) -> zl::Result<void> { return build_tray(app); },
//   });
//   }
//
// Every App method must be called on the main thread (GTK's thread).
#include "core/host_services.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

#include <functional>
#include <string_view>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace zl::gtk {

// What a close request of the main window (window_close, Alt+F4, the window
// manager's close) turned into after the printer settings were read.
enum class CloseOutcome { hidden_to_tray, ending };

class App {
  public:
    virtual ~App() = default;

    // Un-minimise, show and focus the main window, in that order, ignoring each
    // step's errors (tray "open", single-instance activation).
    virtual void show_main_window() = 0;
    virtual void hide_main_window() = 0;
    // True when the window is shown, not minimised and has the focus (tray click rule).
    virtual bool main_window_in_front() const = 0;

    // Calls every page handler registered with event.listen(name, handler) with
    // {payload}. The payload travels as data, never as script text. Errors ignored.
    virtual void emit_event(std::string_view name, const Json& payload) = 0;

    // The close rule of the window: reads the printer settings afresh; with
    // minimize_to_tray (the default) hides the window, otherwise ends the program.
    virtual CloseOutcome request_close() = 0;
    // Ends the program now with this exit code (tray "quit", restart).
    virtual void quit(int exit_code) = 0;

    // The services commands reach; plugins fill in theirs in register_services.
    virtual HostServices& services() = 0;
    virtual GtkWindow* window() = 0;
    virtual WebKitWebView* web_view() = 0;
};

struct Plugin {
    std::string_view name;
    // Start-up step 1, before the command table and the window exist.
    std::function<void(HostServices&)> register_services;
    // Once the main window and its web view exist, before the page runs any
    // script. A failure stops the start of the application.
    std::function<Result<void>(App&)> setup;
    // After each close request was handled.
    std::function<void(App&, CloseOutcome)> closed;
};

// Call from a static initialiser in the plugin's own .cpp file; the executable
// links the whole platform library, so every registered plugin is present.
bool register_plugin(Plugin plugin);

} // namespace zl::gtk
