#pragma once
// The main window's operations over GTK, for the window commands. Maximising
// goes through the window manager and completes later, so the state asked for
// is answered until the window manager confirms it (or a second has passed).
#include "core/window_port.hpp"
#include "platform/linux/app.hpp"

#include <functional>
#include <optional>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef union _GdkEvent GdkEvent;

namespace zl::gtk {

class MainWindow final : public WindowPort {
  public:
    // `closed` hears what window_close did: hidden to the tray (already done)
    // or ending (the application then ends the program).
    MainWindow(GtkWindow* window, WebKitWebView* view, std::function<void(CloseOutcome)> closed);
    ~MainWindow() override;

    Result<void> minimize() override;
    Result<bool> is_maximized() override;
    Result<void> set_maximized(bool maximized) override;
    Result<void> hide() override;
    Result<void> close() override;
    Result<void> start_dragging() override;
    Result<void> print() override;

    void show_and_focus();
    bool in_front() const;

  private:
    static int on_state_event(void* widget, GdkEvent* event, MainWindow* self);

    GtkWindow* window_;
    WebKitWebView* view_;
    std::function<void(CloseOutcome)> closed_;
    std::optional<bool> asked_maximized_;
    unsigned asked_timeout_ = 0;
    unsigned long state_handler_ = 0;
};

} // namespace zl::gtk
