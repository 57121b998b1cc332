// The window commands and get_desktop_info against a fake window, the close
// rule, and the command messages the bridge answers.
#include "core/bridge_protocol.hpp"
#include "core/commands.hpp"
#include "core/host_services.hpp"
#include "core/printer_store.hpp"
#include "core/window_port.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using zl::Json;

namespace {

// Stands in for the window. Each operation appends its name to calls, so tests can check which
// operations a command used and in what order. refuse makes every recorded operation fail with a
// fixed text. state_unreadable makes only is_maximized fail.
class FakeWindow final : public zl::WindowPort {
  public:
    zl::Result<void> minimize() override { return record("minimize"); }
    zl::Result<bool> is_maximized() override {
        calls.push_back("is_maximized");
        if (state_unreadable)
            return zl::fail("the window is gone");
        return maximized;
    }
    zl::Result<void> set_maximized(bool value) override {
        // The new state is stored before record runs, so it changes even when refuse makes the
        // call fail.
        maximized = value;
        return record(value ? "maximize" : "unmaximize");
    }
    zl::Result<void> hide() override { return record("hide"); }
    zl::Result<void> close() override { return record("close"); }
    zl::Result<void> start_dragging() override { return record("start_dragging"); }
    zl::Result<void> print() override { return record("print"); }

    std::vector<std::string> calls;
    bool maximized = false;
    bool state_unreadable = false;
    bool refuse = false;

  private:
    zl::Result<void> record(std::string call) {
        calls.push_back(std::move(call));
        if (refuse)
            return zl::fail("refused by the window manager");
        return {};
    }
};

// Each test gets its own scratch folder, with every host folder pointing inside it, a fresh
// command table and a fresh fake window. Handlers added in one test therefore never reach another.
class WindowCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zl-window-XXXXXX";
        // mkdtemp replaces the X's in place, which is why the pattern is a writable array rather
        // than a literal.
        home = mkdtemp(pattern);
        host.folders = {home / "com.zellamo.desktop", home, home};
        host.window = &window;
    }
    void TearDown() override { fs::remove_all(home); }
    // Arguments default to an empty JSON object, the same as a message with no args.
    zl::Result<Json> call(const char* name, const Json& args = Json::object()) {
        return table.dispatch(name, args, host);
    }

    fs::path home;
    FakeWindow window;
    zl::HostServices host;
    zl::CommandTable table = zl::build_command_table();
};

TEST_F(WindowCommands, EveryNameDispatchesToItsOperation) {
    struct Case {
        const char* command;
        std::vector<std::string> calls;
        Json result;
    };
    // Each case resets the fake first, so the expected list holds only that command's calls.
    // Toggling reads the state before writing it, and closing hides the window when no settings
    // file exists.
    for (const Case& c : std::vector<Case>{
             {"window_minimize", {"minimize"}, nullptr},
             {"window_start_dragging", {"start_dragging"}, nullptr},
             {"window_print", {"print"}, nullptr},
             {"window_is_maximized", {"is_maximized"}, false},
             {"window_toggle_maximize", {"is_maximized", "maximize"}, true},
             {"window_close", {"hide"}, nullptr},
         }) {
        window.calls.clear();
        window.maximized = false;
        auto result = call(c.command);
        ASSERT_TRUE(result) << c.command << ": " << result.error();
        EXPECT_EQ(*result, c.result) << c.command;
        EXPECT_EQ(window.calls, c.calls) << c.command;
    }
    // These three are only checked for presence here.
    for (const char* name : {"get_desktop_info", "load_printer_config", "save_printer_config"})
        EXPECT_TRUE(table.has(name)) << name;
}

// The answer is the state after toggling: false becomes true, then true becomes false.
TEST_F(WindowCommands, ToggleMaximizeTwiceAnswersTrueThenFalseAndRestores) {
    EXPECT_EQ(call("window_toggle_maximize").value(), true);
    EXPECT_TRUE(window.maximized);
    EXPECT_EQ(call("window_toggle_maximize").value(), false);
    EXPECT_FALSE(window.maximized);
}

// Toggling stops at the failed read, so no maximize call follows. is_maximized answers false
// rather than passing the failure on.
TEST_F(WindowCommands, UnreadableStateFailsToggleButNotIsMaximized) {
    window.state_unreadable = true;
    auto toggled = call("window_toggle_maximize");
    ASSERT_FALSE(toggled);
    EXPECT_EQ(toggled.error(), "the window is gone");
    EXPECT_EQ(window.calls, std::vector<std::string>{"is_maximized"});
    EXPECT_EQ(call("window_is_maximized").value(), false);
}

TEST_F(WindowCommands, RefusedOperationsPassTheShellsTextThrough) {
    window.refuse = true;
    for (const char* name :
         {"window_minimize", "window_start_dragging", "window_print", "window_close"}) {
        auto result = call(name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), "refused by the window manager");
    }
}

// Each window_close reads the printer settings at call time. No file gives hide, minimize_to_tray
// false gives close, and true gives hide again. The expected list at the end holds the four calls
// in order.
TEST_F(WindowCommands, CloseReadsTheSettingsAfreshEachTime) {
    EXPECT_TRUE(call("window_close"));
    zl::PrinterConfig stay;
    stay.minimize_to_tray = false;
    ASSERT_TRUE(zl::save_printer_config(host.folders, stay));
    EXPECT_TRUE(call("window_close"));
    stay.minimize_to_tray = true;
    ASSERT_TRUE(zl::save_printer_config(host.folders, stay));
    EXPECT_TRUE(call("window_close"));
    // A rejected file counts as no file: the default keeps the program in the tray.
    std::ofstream(host.folders.config / "desktop-printer.json") << R"({"minimize_to_tray":false,)";
    EXPECT_TRUE(call("window_close"));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "close", "hide", "hide"}));
}

// With no window attached, every operation fails with the same fixed text, while is_maximized
// still answers false.
TEST_F(WindowCommands, WithoutAWindowTheyFailExceptIsMaximized) {
    host.window = nullptr;
    for (const char* name : {"window_minimize", "window_toggle_maximize", "window_close",
                             "window_start_dragging", "window_print"}) {
        auto result = call(name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), "نافذة التطبيق غير متاحة");
    }
    EXPECT_EQ(call("window_is_maximized").value(), false);
}

TEST_F(WindowCommands, DesktopInfoHasExactlyVersionOsArch) {
    // The extra argument is ignored. The key order is checked too, so the reply must list version,
    // os and arch in that order.
    auto info = call("get_desktop_info", Json{{"ignored", 1}});
    ASSERT_TRUE(info);
    std::vector<std::string> keys;
    for (const auto& [key, value] : info->items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "os", "arch"}));
    EXPECT_EQ((*info)["version"], "1.0.0");
    EXPECT_EQ((*info)["os"], "linux");
#if defined(__x86_64__)
    EXPECT_EQ((*info)["arch"], "x86_64");
#endif
}

// The messages the page's host interface exchanges with the host.
TEST_F(WindowCommands, CommandMessagesAnswerJsonAndRefuseWhatTheyMust) {
    // from_app tells the bridge whether the message came from the application's own page. Replies
    // are JSON text, parsed here so they compare as values.
    auto answer = [&](std::string_view message, bool from_app = true) {
        return Json::parse(zl::answer_command_message(message, from_app, table, host));
    };
    // A success echoes the id, sets ok to true and puts the handler's result under value.
    EXPECT_EQ(
        answer(R"({"id":1,"cmd":"get_desktop_info","args":{}})"),
        (Json{{"id", 1},
              {"ok", true},
              {"value", {{"version", "1.0.0"}, {"os", "linux"}, {"arch", zl::build_arch()}}}}));
    EXPECT_EQ(answer(R"({"id":2,"cmd":"window_is_maximized"})")["value"], false);

    struct Refusal {
        std::string message;
        bool from_app;
        Json id;
        std::string error;
    };
    // Each refusal gives ok false with a fixed error text and echoes the id when one was readable,
    // else null. The id 6 case shows the id is taken even when cmd is not a string. Command names
    // are matched case-sensitively, and argument validation errors name the command, the argument
    // and the field.
    for (const Refusal& r : std::vector<Refusal>{
             {R"({"id":3,"cmd":"no_such_command","args":{}})", true, 3,
              "أمر غير معروف: no_such_command"},
             {R"({"id":4,"cmd":"Get_Desktop_Info"})", true, 4, "أمر غير معروف: Get_Desktop_Info"},
             {R"({"id":5,"cmd":"get_desktop_info"})", false, 5,
              "الأوامر مقبولة من صفحة التطبيق فقط"},
             {R"({"id":6,"cmd":42})", true, 6, "رسالة أمر غير صالحة"},
             {R"({"cmd":"get_desktop_info"})", true, nullptr, "رسالة أمر غير صالحة"},
             {"not json", true, nullptr, "رسالة أمر غير صالحة"},
             {"", true, nullptr, "رسالة أمر غير صالحة"},
             {R"({"id":7,"cmd":"save_printer_config","args":{"config":{"paper_mm":"80"}}})", true,
              7,
              "قيمة غير صالحة للوسيط config في الأمر save_printer_config: paper_mm: متوقع رقم صحيح "
              "من 0 إلى 65535"},
         }) {
        EXPECT_EQ(answer(r.message, r.from_app),
                  (Json{{"id", r.id}, {"ok", false}, {"error", r.error}}))
            << r.message;
    }
}

// The exception is caught inside answer_command_message and becomes an ok:false reply whose error
// ends with the exception's message.
TEST_F(WindowCommands, AHandlerThatThrowsBecomesAnErrorNotACrash) {
    table.add("explodes", [](const Json&, zl::HostServices&) -> zl::Result<Json> {
        throw std::runtime_error("boom");
    });
    auto reply =
        Json::parse(zl::answer_command_message(R"({"id":1,"cmd":"explodes"})", true, table, host));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"], "تعذر تنفيذ الأمر explodes: boom");
}

// A URI counts only if its scheme and host match the app origin exactly and a path follows. A bare
// origin, a host that just shares a prefix, other hosts, http loopback, about:blank and blob: URLs
// all fail.
TEST(AppPage, OnlyTheApplicationsOwnOriginCounts) {
    const zl::AppConfig config = zl::build_config();
    struct Case {
        const char* uri;
        bool ours;
    };
    for (const Case& c :
         {Case{"zellamo://app/index.html", true}, Case{"zellamo://app/check/index.html", true},
          Case{"zellamo://app", false}, Case{"zellamo://app.evil/index.html", false},
          Case{"zellamo://apple/index.html", false}, Case{"zellamo://other/index.html", false},
          Case{"http://127.0.0.1:8787/index.html", false}, Case{"about:blank", false},
          Case{"blob:zellamo://app/1234", false}}) {
        EXPECT_EQ(zl::is_app_page(c.uri, config), c.ours) << c.uri;
    }
}

} // namespace
