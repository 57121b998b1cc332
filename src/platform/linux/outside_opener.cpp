/*
 * Opens addresses in the desktop's default handler, but only shortly after user input. watch
 * records the time of each button, key or touch press on the widget. open_outside passes that time
 * to judge_outside before launching. Refusals are logged to stderr and returned as errors.
 */
#include "platform/linux/outside_opener.hpp"

#include "core/fill.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace zl::gtk {

void GtkOutsideOpener::watch(GtkWidget* widget) {
    g_signal_connect(widget, "event", G_CALLBACK(&GtkOutsideOpener::on_event), this);
}

int GtkOutsideOpener::on_event(GtkWidget*, GdkEvent* event, GtkOutsideOpener* self) {
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
        self->last_input_ = std::chrono::steady_clock::now();
        break;
    default:
        break;
    }
    return FALSE; // the web view handles the event as always
}

Result<void> GtkOutsideOpener::open_outside(std::string_view uri) {
    // The verdict uses the latest press seen by the widget passed to watch, compared against the
    // current time.
    const auto verdict = judge_outside(uri, last_input_, std::chrono::steady_clock::now());
    if (verdict != OutsideVerdict::open) {
        std::fprintf(stderr, "zellamo-desktop: outside address refused (%s): %s\n",
                     verdict == OutsideVerdict::not_outside ? "not an outside address"
                                                            : "no recent user input",
                     outside_log_name(uri).c_str());
        return fail(std::string(outside_refusal_text(verdict)));
    }
    const std::string address(uri);
    GError* error = nullptr;
    // A launch failure returns the GIO error message, filled into the error text.
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        std::string reason = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        return fail(fill("تعذر فتح اللينك في المتصفح: {}", {reason}));
    }
    return {};
}

} // namespace zl::gtk
