/*
 * Keeps the tray's fixed menu table and turns menu choices and clicks into calls on a TrayWindow.
 * The show and hide helpers do nothing when the window does not exist. Menu entries that need the
 * page first show the window and then emit an event to it.
 */
#include "core/tray_logic.hpp"

#include <array>

namespace zl {
namespace {

// tray_menu returns entries in this order; pairs with an empty id and label are separators. Each
// id must match a branch in handle_tray_menu.
constexpr std::array<TrayEntry, 8> entries{{
    {"tray_open", "فتح لوحة Zellamo"},
    {"tray_sell", "بيع كارت سريع"},
    {"", ""},
    {"tray_printer", "إعدادات الطابعة الحرارية"},
    {"tray_update", "التحقق من التحديثات"},
    {"", ""},
    {"tray_hide", "إخفاء في الخلفية"},
    {"tray_quit", "إنهاء التطبيق"},
}};

void show_main_window(TrayWindow& w) {
    if (w.exists())
        w.show();
}

void hide_main_window(TrayWindow& w) {
    if (w.exists())
        w.hide();
}

} // namespace

std::span<const TrayEntry> tray_menu() {
    return entries;
}

// A separator's empty id matches no branch and does nothing.
void handle_tray_menu(std::string_view id, TrayWindow& w) {
    // Events go out after the window is shown, so the page is visible when it reacts.
    auto show_then = [&](std::string_view event, const Json& payload) {
        show_main_window(w);
        w.emit_event(event, payload);
    };
    if (id == "tray_open")
        show_main_window(w);
    else if (id == "tray_sell")
        show_then("zl-desktop:navigate", "sell");
    else if (id == "tray_printer")
        show_then("zl-desktop:open-printer", nullptr);
    else if (id == "tray_update")
        show_then("zl-desktop:check-update", nullptr);
    else if (id == "tray_hide")
        hide_main_window(w);
    else if (id == "tray_quit")
        w.quit(0);
}

void handle_tray_click(const TrayClick& click, TrayWindow& w) {
    if (click.button != TrayButton::left || click.kind != TrayClickKind::release)
        return;
    if (!w.exists())
        return;
    // A window state that cannot be read (nullopt) is treated like a window that is not in front,
    // so the click shows the window rather than hiding it.
    if (w.in_front() == std::optional<bool>(true))
        w.hide();
    else
        show_main_window(w);
}

} // namespace zl
