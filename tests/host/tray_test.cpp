// The tray's menu handler and click rule against a fake window that records
// what was done to it, in order.
#include "core/tray_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zl::Json;

// Every state but no_window counts as an existing window; unreadable is the one state whose
// front-ness FakeWindow cannot report.
enum class State { in_front, hidden, minimised, behind, unreadable, no_window };

// Queries are answered from a fixed State and each action is only appended to ops as text, so a
// test compares the whole sequence of calls and its order, not just an end state.
class FakeWindow final : public zl::TrayWindow {
  public:
    explicit FakeWindow(State s) : state_(s) {}
    bool exists() const override { return state_ != State::no_window; }
    // Only unreadable gives no answer; hidden, minimised and behind all read as false, so the
    // handlers see them alike.
    std::optional<bool> in_front() const override {
        if (state_ == State::unreadable)
            return std::nullopt;
        return state_ == State::in_front;
    }
    void show() override { ops.push_back("show"); }
    void hide() override { ops.push_back("hide"); }
    void emit_event(std::string_view name, const Json& payload) override {
        // The payload goes through dump(), so a string payload shows quoted, as "sell", and an
        // absent one as null; the expected texts therefore check the JSON shape too.
        ops.push_back("emit " + std::string(name) + " " + payload.dump());
    }
    void quit(int code) override { ops.push_back("quit " + std::to_string(code)); }

    std::vector<std::string> ops;

  private:
    State state_;
};

using Ops = std::vector<std::string>;
const Ops shown = {"show"};
// Expected sequence for entries that raise the window and then send an event: show always comes
// first.
Ops shown_then(const std::string& emit) {
    Ops o = shown;
    o.push_back(emit);
    return o;
}

TEST(TrayMenu, EachEntryDoesItsActionAndEventsFollowTheShow) {
    struct Row {
        const char* id;
        State state;
        Ops expected;
    };
    // With no window, open and hide do nothing at all; ids match exactly and by case, so an
    // unknown, empty or upper-case id does nothing.
    const Row rows[] = {
        {"tray_open", State::hidden, shown},
        {"tray_sell", State::hidden, shown_then("emit zl-desktop:navigate \"sell\"")},
        {"tray_sell", State::minimised, shown_then("emit zl-desktop:navigate \"sell\"")},
        {"tray_printer", State::behind, shown_then("emit zl-desktop:open-printer null")},
        {"tray_update", State::in_front, shown_then("emit zl-desktop:check-update null")},
        {"tray_hide", State::in_front, {"hide"}},
        {"tray_hide", State::no_window, {}},
        {"tray_open", State::no_window, {}},
        // Quitting ignores the window and its close-to-tray setting altogether.
        {"tray_quit", State::in_front, {"quit 0"}},
        {"tray_quit", State::hidden, {"quit 0"}},
        {"tray_unknown", State::hidden, {}},
        {"", State::hidden, {}},
        {"TRAY_OPEN", State::hidden, {}},
    };
    for (const auto& row : rows) {
        // A fresh window per row, so ops from one row never carry into the next.
        FakeWindow w(row.state);
        zl::handle_tray_menu(row.id, w);
        EXPECT_EQ(w.ops, row.expected) << "entry '" << row.id << "' state " << int(row.state);
    }
}

TEST(TrayClick, OnlyALeftReleaseTogglesTheWindow) {
    using B = zl::TrayButton;
    using K = zl::TrayClickKind;
    struct Row {
        zl::TrayClick click;
        State state;
        Ops expected;
    };
    // Only a left release acts: in front it hides, and any other existing state, unreadable
    // included, shows; press, double click, move and other buttons do nothing.
    const Row rows[] = {
        {{B::left, K::release}, State::in_front, {"hide"}},
        {{B::left, K::release}, State::hidden, shown},
        {{B::left, K::release}, State::minimised, shown},
        {{B::left, K::release}, State::behind, shown},
        {{B::left, K::release}, State::unreadable, shown},
        {{B::left, K::release}, State::no_window, {}},
        {{B::left, K::press}, State::hidden, {}},
        {{B::left, K::double_click}, State::hidden, {}},
        {{B::left, K::move}, State::in_front, {}},
        {{B::right, K::release}, State::hidden, {}},
        {{B::right, K::release}, State::in_front, {}},
        {{B::middle, K::release}, State::hidden, {}},
    };
    for (const auto& row : rows) {
        FakeWindow w(row.state);
        zl::handle_tray_click(row.click, w);
        EXPECT_EQ(w.ops, row.expected) << "button " << int(row.click.button) << " kind "
                                       << int(row.click.kind) << " state " << int(row.state);
    }
}

} // namespace
