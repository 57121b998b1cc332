#pragma once
// The page-side host interface and the channel commands travel on.
//
// window.__DESKTOP_HOST__ is defined by a user script at document start in the
// top frame of zellamo://app pages only. The message handler that reaches the
// host lives in an isolated script world that no page script, in any frame,
// can touch; the two worlds talk through DOM events carrying JSON text on the
// top document, which frames of other origins cannot reach. The host also
// checks that the view shows its own page before it answers anything.
#include "core/app_context.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/json.hpp"

#include <functional>
#include <string_view>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace zl::gtk {

class Bridge {
  public:
    Bridge(const AppContext& context, const CommandTable& table, HostServices& services);

    // Adds the scripts and the message handler; the manager must be the web view's.
    void install(WebKitUserContentManager* manager);
    void attach(WebKitWebView* view) { view_ = view; }

    // Calls every event.listen handler for `name` with {payload}. Errors ignored.
    void emit_event(std::string_view name, const Json& payload);

    // Called for each trusted press, key or touch the isolated world reports
    // while the view shows the application's page.
    void on_input(std::function<void()> callback) { on_input_ = std::move(callback); }
    void user_input();

    // Answers one message from the isolated world (JSON text in, JSON text out).
    std::string answer(std::string_view message);

  private:
    const AppContext& context_;
    const CommandTable& table_;
    HostServices& services_;
    WebKitWebView* view_ = nullptr;
    std::function<void()> on_input_;
};

} // namespace zl::gtk
