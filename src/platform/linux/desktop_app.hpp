#pragma once
// The desktop application: one frameless, transparent main window over a
// WebKit web view showing the embedded page, the command bridge, the close
// rule and the plugins (tray, notifications, updates).
#include "core/app_context.hpp"
#include "core/command_table.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/bridge.hpp"
#include "platform/linux/downloads.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/outside_opener.hpp"

#include <memory>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace zl::gtk {

std::vector<Plugin>& registered_plugins();

class DesktopApp final : public App {
  public:
    DesktopApp(const AppContext& context, CommandTable table, HostServices services);
    ~DesktopApp() override;

    // Creates the window, loads the page, runs the plugins' set-up and the
    // event loop. Answers the exit code, or the reason the application could
    // not be built.
    Result<int> run();

    void show_main_window() override;
    void hide_main_window() override;
    bool main_window_in_front() const override;
    void emit_event(std::string_view name, const Json& payload) override;
    CloseOutcome request_close() override;
    void quit(int exit_code) override;
    HostServices& services() override { return services_; }
    GtkWindow* window() override;
    WebKitWebView* web_view() override { return view_; }

    // Internal to the window's signal handlers.
    std::string start_uri() const;
    WebKitWebView* automation_view();
    bool decide_navigation(WebKitNavigationAction* action, const char* uri,
                           WebKitPolicyDecision* decision);
    void hold_main_frame(const char* uri);
    void return_to_app(WebKitWebView* view);
    void after_close(CloseOutcome outcome);
    GtkOutsideOpener& outside() { return outside_; }

  private:
    Result<void> build_window();

    const AppContext& context_;
    CommandTable table_;
    HostServices services_;
    Bridge bridge_;
    GtkOutsideOpener outside_;
    DownloadSaver downloads_;
    WebKitWebContext* web_context_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<MainWindow> main_window_;
    bool automation_ = false;
    bool automation_view_given_ = false;
    std::string leaving_by_user_;
    bool quitting_ = false;
    int exit_code_ = 0;
};

} // namespace zl::gtk
