// The service commands the page calls: arguments, results and the services behind them.
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/notifier.hpp"
#include "core/process_control.hpp"
#include "core/service_commands.hpp"
#include "core/updater.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zl::Json;

// Permission is always granted; notify records title and body before checking broken, so a failing
// call still shows it was attempted.
struct FakeNotifier final : zl::Notifier {
    bool permission_granted() override { return true; }
    std::string request_permission() override { return "granted"; }
    zl::Result<void> notify(std::string_view title, std::string_view body) override {
        shown.push_back(std::string(title) + "|" + std::string(body));
        if (broken)
            return zl::fail("تعذر عرض الإشعار: no server");
        return {};
    }
    std::vector<std::string> shown;
    bool broken = false;
};

// restart counts each call and then always fails, so a test can see that the failure reaches the
// page rather than being swallowed.
struct FakeProcess final : zl::ProcessControl {
    zl::Result<void> restart() override {
        ++restarts;
        return zl::fail("تعذر إعادة تشغيل البرنامج: No such file or directory");
    }
    void quit(int) override {}
    int restarts = 0;
};

// check always reports no update as JSON null; download_and_install records each rid it receives
// and succeeds.
struct FakeUpdater final : zl::Updater {
    zl::Result<Json> check() override { return Json(nullptr); }
    zl::Result<void> download_and_install(std::int64_t rid) override {
        rids.push_back(rid);
        return {};
    }
    std::vector<std::int64_t> rids;
};

// The fakes are members declared ahead of host, so they are built before host points at them and
// destroyed after it; each test gets its own table with the service commands added.
struct Fixture {
    FakeNotifier notifier;
    FakeProcess process;
    FakeUpdater updater;
    zl::HostServices host;
    zl::CommandTable table;
    Fixture() {
        host.notifier = &notifier;
        host.process = &process;
        host.updater = &updater;
        zl::add_service_commands(table);
    }
};

// A missing body becomes empty text, an empty title becomes Zellamo, unknown members anywhere are
// ignored, and a wrong type is refused with the member's name in the error.
TEST(ServiceCommands, NotifyTakesTitleAndBodyFromOptions) {
    struct Row {
        const char* name;
        Json args;
        const char* shown; // what reached the notifier, or null
        const char* error; // a piece of the error text, or null
    };
    const Row rows[] = {
        {"both",
         {{"options", {{"title", "طلب جديد"}, {"body", "ترابيزة 4"}}}},
         "طلب جديد|ترابيزة 4",
         nullptr},
        {"no body", {{"options", {{"title", "طلب جديد"}}}}, "طلب جديد|", nullptr},
        {"empty title", {{"options", {{"title", ""}, {"body", "x"}}}}, "Zellamo|x", nullptr},
        {"unknown members ignored",
         {{"options", {{"title", "t"}, {"icon", "x"}}}, {"extra", 1}},
         "t|",
         nullptr},
        {"no options", Json::object(), nullptr, "الوسيط options مطلوب للأمر notification_notify"},
        {"options not an object", {{"options", "hello"}}, nullptr, "options"},
        {"title not text", {{"options", {{"title", 5}}}}, nullptr, "title"},
        {"body not text",
         {{"options", {{"title", "t"}, {"body", Json::array()}}}},
         nullptr,
         "body"},
    };
    for (const auto& row : rows) {
        Fixture f;
        auto r = f.table.dispatch("notification_notify", row.args, f.host);
        if (row.error) {
            ASSERT_FALSE(r.has_value()) << row.name;
            EXPECT_NE(r.error().find(row.error), std::string::npos)
                << row.name << ": " << r.error();
            // On any argument error the notifier is never called, so arguments are checked before
            // the service is used.
            EXPECT_TRUE(f.notifier.shown.empty()) << row.name;
        } else {
            ASSERT_TRUE(r.has_value()) << row.name << ": " << r.error();
            // A successful notify answers the page with JSON null.
            EXPECT_TRUE(r->is_null());
            EXPECT_EQ(f.notifier.shown, std::vector<std::string>{row.shown}) << row.name;
        }
    }
}

TEST(ServiceCommands, FailuresOfTheServicesReachThePage) {
    Fixture f;
    // The notifier's own error text reaches the page unchanged, as the exact comparison below
    // requires.
    f.notifier.broken = true;
    auto shown = f.table.dispatch("notification_notify", {{"options", {{"title", "t"}}}}, f.host);
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error(), "تعذر عرض الإشعار: no server");

    // A restart that comes back failed is an error, not a silent null.
    auto restarted = f.table.dispatch("process_restart", Json::object(), f.host);
    ASSERT_FALSE(restarted.has_value());
    EXPECT_EQ(f.process.restarts, 1);

    // Permission queries pass the service's answers through as a JSON bool and a JSON string.
    EXPECT_EQ(*f.table.dispatch("notification_is_permission_granted", Json::object(), f.host),
              Json(true));
    EXPECT_EQ(*f.table.dispatch("notification_request_permission", Json::object(), f.host),
              Json("granted"));
}

// Missing, string, fractional and null rids are each refused with rid named in the error and never
// reach the updater; an integer 7 arrives as int64 7.
TEST(ServiceCommands, TheRidMustBeAWholeNumber) {
    Fixture f;
    for (const Json& bad :
         {Json::object(), Json{{"rid", "1"}}, Json{{"rid", 1.5}}, Json{{"rid", nullptr}}}) {
        auto r = f.table.dispatch("updater_download_and_install", bad, f.host);
        ASSERT_FALSE(r.has_value()) << bad.dump();
        EXPECT_NE(r.error().find("rid"), std::string::npos) << r.error();
    }
    EXPECT_TRUE(f.updater.rids.empty());
    auto ok = f.table.dispatch("updater_download_and_install", {{"rid", 7}}, f.host);
    ASSERT_TRUE(ok.has_value()) << ok.error();
    EXPECT_EQ(f.updater.rids, std::vector<std::int64_t>{7});
}

// A default HostServices has no services set, so each command that needs one must return an error
// instead of a result.
TEST(ServiceCommands, AMissingServiceIsRefusedPolitely) {
    zl::HostServices none;
    zl::CommandTable table;
    zl::add_service_commands(table);
    for (const char* name :
         {"updater_check", "process_restart", "notification_is_permission_granted",
          "notification_request_permission"}) {
        auto r = table.dispatch(name, Json::object(), none);
        EXPECT_FALSE(r.has_value()) << name;
    }
}

} // namespace
