/*
 * Carries out the window commands on a GTK window and its web view. A maximise request goes to the
 * window manager and is recorded in asked_maximized_. The window-state handler clears that record
 * once the window reaches the asked state, and a one-second timeout clears it otherwise. Hiding
 * and closing report their outcome through the closed callback. Printing is deferred to an idle
 * callback.
 */
#include "platform/linux/main_window.hpp"

#include "platform/linux/glib_ptr.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zl::gtk {
namespace {

bool iconified(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

guint32 present_time(GtkWindow* window) {
    // Window managers honour a raise only with a fresh timestamp; outside an
    // input event (a tray click, another start) ask the X server for one.
    guint32 time = gtk_get_current_event_time();
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // GDK_CURRENT_TIME means no input event is being handled. Server time is available only on
    // X11, so other backends keep it.
    if (time == GDK_CURRENT_TIME && gdk != nullptr && GDK_IS_X11_WINDOW(gdk))
        time = gdk_x11_get_server_time(gdk);
    return time;
}

} // namespace

MainWindow::MainWindow(GtkWindow* window, WebKitWebView* view,
                       std::function<void(CloseOutcome)> closed)
    : window_(window), view_(view), closed_(std::move(closed)) {
    state_handler_ = g_signal_connect(window_, "window-state-event",
                                      G_CALLBACK(&MainWindow::on_state_event), this);
}

MainWindow::~MainWindow() {
    // Both the timeout and the signal handler carry this object as their data, so both are removed
    // before it is destroyed.
    if (asked_timeout_ != 0)
        g_source_remove(asked_timeout_);
    if (state_handler_ != 0 && G_IS_OBJECT(window_))
        g_signal_handler_disconnect(window_, state_handler_);
}

int MainWindow::on_state_event(void*, GdkEvent* event, MainWindow* self) {
    auto* state = reinterpret_cast<GdkEventWindowState*>(event);
    // Only a maximised-state change matters, and only while a request is pending. For example,
    // after set_maximized(true), an event with MAXIMIZED set clears the request and its timeout,
    // while an event with it unset leaves the request standing.
    if ((state->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 && self->asked_maximized_) {
        const bool now = (state->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (now == *self->asked_maximized_) {
            self->asked_maximized_.reset();
            if (self->asked_timeout_ != 0)
                g_source_remove(self->asked_timeout_);
            self->asked_timeout_ = 0;
        }
    }
    // FALSE lets the window's other handlers see the event too.
    return FALSE;
}

Result<void> MainWindow::minimize() {
    gtk_window_iconify(window_);
    return {};
}

Result<bool> MainWindow::is_maximized() {
    // Right after set_maximized(true), GTK can still report false, so the asked value is answered
    // until it is confirmed or timed out.
    if (asked_maximized_)
        return *asked_maximized_;
    return gtk_window_is_maximized(window_) != FALSE;
}

Result<void> MainWindow::set_maximized(bool maximized) {
    if (maximized)
        gtk_window_maximize(window_);
    else
        gtk_window_unmaximize(window_);
    asked_maximized_ = maximized;
    // A new request replaces the pending timeout, so the one second counts from the latest
    // request.
    if (asked_timeout_ != 0)
        g_source_remove(asked_timeout_);
    // A window manager that never answers must not pin the state forever.
    asked_timeout_ = g_timeout_add(
        1000,
        [](gpointer self_ptr) -> gboolean {
            auto* self = static_cast<MainWindow*>(self_ptr);
            self->asked_maximized_.reset();
            self->asked_timeout_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
    return {};
}

Result<void> MainWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
    // The outcome is reported after hiding, so the listener finds the window already gone.
    closed_(CloseOutcome::hidden_to_tray);
    return {};
}

Result<void> MainWindow::close() {
    // This only reports; the window stays up until the application ends the program.
    closed_(CloseOutcome::ending);
    return {};
}

Result<void> MainWindow::start_dragging() {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // Before the window is realised there is no GDK window to move.
    if (gdk == nullptr)
        return fail("النافذة غير معروضة");
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr)
        return fail("لا يوجد مؤشر لسحب النافذة");
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The move starts from the pointer's current position with button 1, as though the button had
    // been pressed there.
    gtk_window_begin_move_drag(window_, 1, x, y, gtk_get_current_event_time());
    return {};
}

namespace {

// Desktop tests have no one to answer a print dialog. Only a view driven by
// WebDriver (which an ordinary start never allows) may print straight into
// the PDF file named by ZL_TEST_PRINT_TO_PDF instead.
const char* test_pdf_target(WebKitWebView* view) {
    if (!webkit_web_view_is_controlled_by_automation(view))
        return nullptr;
    const char* path = g_getenv("ZL_TEST_PRINT_TO_PDF");
    return path != nullptr && g_path_is_absolute(path) ? path : nullptr;
}

void print_to_pdf(WebKitWebView* view, const char* path) {
    // "Print to File" is GTK's file printer. The output setting takes a URI, hence the conversion
    // from the path.
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    // The operation lives until WebKit reports the job done (or failed).
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings.get());
    // The finished handler drops the reference taken by webkit_print_operation_new.
    g_signal_connect(operation, "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                     nullptr);
    webkit_print_operation_print(operation);
}

} // namespace

Result<void> MainWindow::print() {
    // The dialog runs its own loop: start it after the command has answered.
    g_idle_add(
        [](gpointer self_ptr) -> gboolean {
            auto* self = static_cast<MainWindow*>(self_ptr);
            if (const char* pdf = test_pdf_target(self->view_)) {
                print_to_pdf(self->view_, pdf);
                return G_SOURCE_REMOVE;
            }
            // The owner releases the operation once run_dialog returns.
            GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(self->view_));
            webkit_print_operation_run_dialog(operation.get(), self->window_);
            return G_SOURCE_REMOVE;
        },
        this);
    return {};
}

void MainWindow::show_and_focus() {
    // Deiconifying brings back a minimised window, and showing brings back one hidden to the tray.
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present_with_time(window_, present_time(window_));
}

bool MainWindow::in_front() const {
    // A hidden or minimised window never counts as in front, even while it holds focus.
    return gtk_widget_get_visible(GTK_WIDGET(window_)) && !iconified(window_) &&
           gtk_window_is_active(window_);
}

} // namespace zl::gtk
