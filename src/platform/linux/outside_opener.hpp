#pragma once
// Outside addresses to the default browser under the input rule of
// core/outside.hpp. The clock is the user's last press, key or touch in the
// window, seen by GTK before the web view gets it and, for input that reaches
// WebKit directly, by the bridge's isolated world from trusted events only;
// nothing the page's scripts do can move it.
#include "core/outside.hpp"

#include <chrono>
#include <optional>

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace zl::gtk {

class GtkOutsideOpener final : public OutsideOpener {
  public:
    GtkOutsideOpener() = default;
    GtkOutsideOpener(const GtkOutsideOpener&) = delete;
    GtkOutsideOpener& operator=(const GtkOutsideOpener&) = delete;

    // Starts watching the widget's (the web view's) input.
    void watch(GtkWidget* widget);

    // The user's input as the page's isolated world saw it (trusted events
    // only); WebDriver's input reaches WebKit without passing through GTK.
    void note_input() { last_input_ = std::chrono::steady_clock::now(); }

    // Opens under the rule; a refusal is written to the log with the
    // address's scheme and host only.
    Result<void> open_outside(std::string_view uri) override;

  private:
    static int on_event(GtkWidget* widget, GdkEvent* event, GtkOutsideOpener* self);

    std::optional<std::chrono::steady_clock::time_point> last_input_;
};

} // namespace zl::gtk
