#pragma once
// What the tray does, apart from how it is drawn: the menu entries in order, the
// menu handler and the click rule, as plain functions over a small window
// interface so that they can be checked against a fake window.
#include "core/json.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace zl {

inline constexpr std::string_view tray_identifier = "zellamo-tray";
inline constexpr std::string_view tray_tooltip = "Zellamo — مدير الشبكة والمكان";

struct TrayEntry {
    std::string_view id;    // empty for a separator
    std::string_view label; // empty for a separator
    bool separator() const { return id.empty(); }
};

// The entries top to bottom: six items and two separators.
std::span<const TrayEntry> tray_menu();

// The main window and the page as the tray reaches them. Window operations
// ignore their own errors, as every tray action does.
class TrayWindow {
  public:
    virtual ~TrayWindow() = default;
    virtual bool exists() const = 0;
    // Shown, not minimised and focused; std::nullopt when the state cannot be read.
    virtual std::optional<bool> in_front() const = 0;
    // Un-minimise, show and focus, in that order (the same three steps bring the
    // window back for a second start of the program).
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void emit_event(std::string_view name, const Json& payload) = 0;
    // Ends the program with this code, whatever minimize_to_tray says.
    virtual void quit(int code) = 0;
};

// Performs the action of a menu entry; unknown identifiers do nothing.
void handle_tray_menu(std::string_view id, TrayWindow& w);

enum class TrayButton { left, middle, right };
enum class TrayClickKind { press, release, double_click, move };
struct TrayClick {
    TrayButton button = TrayButton::left;
    TrayClickKind kind = TrayClickKind::release;
};

// Only a left button release acts: it hides a window that is in front and
// otherwise shows it. Everything else is ignored.
void handle_tray_click(const TrayClick& click, TrayWindow& w);

} // namespace zl
