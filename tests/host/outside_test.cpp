// Outside addresses: which addresses count, the input rule that decides
// whether one opens, what the log may show of it, and the open_outside
// command; and the names files downloaded by the page are saved under.
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/outside.hpp"
#include "core/pdf_save.hpp"
#include "platform/linux/outside_opener.hpp"

#include "../support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <sstream>

namespace zl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Only http, https, mailto and tel count, with the scheme in any case, and each needs something
// after the scheme; web addresses also need a host. Leading spaces, inner spaces or newlines,
// every other scheme and the empty string are refused.
TEST(OutsideAddress, OnlyWebMailAndTelephoneAddressesWithSomethingInThem) {
    struct Case {
        std::string_view uri;
        bool outside;
    };
    const Case cases[] = {
        {"https://wa.me/201012345678?text=%D9%83", true},
        {"HTTPS://Pay.Example/p/1", true},
        {"http://192.168.88.1/webfig/", true},
        {"mailto:owner@cafe.example", true},
        {"tel:+201012345678", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"http://?q=1", false},
        {"tel:", false},
        {"javascript:alert(1)", false},
        {"file:///home/u/.ssh/id_rsa", false},
        {"zellamo://app/index.html", false},
        {"about:blank", false},
        {"blob:zellamo://app/1234", false},
        {"data:text/html,<p>x", false},
        {" https://wa.me/2010", false},
        {"https://wa.me/2010 --new-window", false},
        {"https://wa.me/\n2010", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_outside_address(c.uri), c.outside) << c.uri;
}

// The log name keeps only the scheme and the host with its port, writing the scheme in lower case
// and dropping user info, path, query and fragment. Non-web schemes log just the scheme, and text
// without a scheme logs a fixed marker.
TEST(OutsideAddress, TheLogSeesSchemeAndHostOnly) {
    EXPECT_EQ(outside_log_name("https://pay.example/checkout?token=s3cret#x"), "https://pay.example");
    EXPECT_EQ(outside_log_name("HTTP://user:pw@router.example:8080/x"), "http://router.example:8080");
    EXPECT_EQ(outside_log_name("tel:+201012345678"), "tel:");
    EXPECT_EQ(outside_log_name("mailto:owner@cafe.example?subject=x"), "mailto:");
    EXPECT_EQ(outside_log_name("javascript:alert(document.cookie)"), "javascript:");
    EXPECT_EQ(outside_log_name("no scheme at all, just words that go on and on"), "(no scheme)");
}

// The window is inclusive: input exactly outside_input_window ago still opens, 1 ms more does not,
// and an input time later than now is refused.
TEST(OutsideRule, OpensOnlyWithinAFewSecondsOfTheUsersInput) {
    const auto now = Clock::now();
    struct Case {
        std::optional<Clock::time_point> last_input;
        OutsideVerdict verdict;
        const char* what;
    };
    const Case cases[] = {
        {std::nullopt, OutsideVerdict::no_recent_input, "no input since the start"},
        {now, OutsideVerdict::open, "input this instant"},
        {now - 4900ms, OutsideVerdict::open, "an awaited answer after the press"},
        {now - outside_input_window, OutsideVerdict::open, "the window's edge"},
        {now - outside_input_window - 1ms, OutsideVerdict::no_recent_input, "just past it"},
        {now - 60s, OutsideVerdict::no_recent_input, "a minute ago"},
        {now + 1s, OutsideVerdict::no_recent_input, "a time from the future"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judge_outside("https://wa.me/2010", c.last_input, now), c.verdict) << c.what;
    // An address that is not outside is judged not_outside even with fresh input.
    EXPECT_EQ(judge_outside("javascript:alert(1)", now, now), OutsideVerdict::not_outside);
    // Only the open verdict has no refusal text, and the two refusals read differently.
    EXPECT_EQ(outside_refusal_text(OutsideVerdict::open), "");
    EXPECT_NE(outside_refusal_text(OutsideVerdict::no_recent_input),
              outside_refusal_text(OutsideVerdict::not_outside));
}

// Opener that records every address it is given and fails with refused while `refuse` is set.
struct RecordingOutside final : OutsideOpener {
    Result<void> open_outside(std::string_view uri) override {
        asked.emplace_back(uri);
        if (refuse)
            return fail("refused");
        return {};
    }
    std::vector<std::string> asked;
    bool refuse = false;
};

// Without an opener in HostServices the command fails. The call missing url fails before the
// opener is asked, which the final list of exactly two addresses shows.
TEST(OutsideCommand, HandsTheAddressToTheOpenerAndAnswersItsVerdict) {
    CommandTable table;
    add_outside_commands(table);
    HostServices host;
    EXPECT_FALSE(table.dispatch("open_outside", Json{{"url", "https://wa.me/2010"}}, host))
        << "no opener, no browser";

    RecordingOutside outside;
    host.outside = &outside;
    auto opened = table.dispatch("open_outside", Json{{"url", "https://wa.me/2010"}}, host);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, Json(true));

    outside.refuse = true;
    auto refused = table.dispatch("open_outside", Json{{"url", "https://wa.me/2011"}}, host);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "refused");

    auto missing = table.dispatch("open_outside", Json::object(), host);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("url"), std::string::npos);
    EXPECT_EQ(outside.asked, (std::vector<std::string>{"https://wa.me/2010", "https://wa.me/2011"}));
}

// Runs `fn` with standard error going to a file; answers what was written.
template <class Fn> std::string captured_stderr(Fn fn) {
    testing::ScratchDir scratch;
    const auto file = scratch / "stderr.txt";
    // stderr is flushed here so earlier buffered text goes to the real descriptor, and flushed
    // again after fn so its text lands in the file.
    std::fflush(stderr);
    // Descriptor 2 is duplicated first so it can be put back after fn runs.
    const int saved = ::dup(2);
    FILE* out = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(out), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The file is read only after stderr is restored and the FILE is closed, so everything written
    // has been flushed to it.
    std::fclose(out);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh opener has seen no user input, so a web address is refused for that reason, and the log
// line shows only its scheme and host. A file: address is refused as not outside and logged as
// just its scheme.
TEST(GtkOutsideOpener, WithoutInputARequestIsRefusedAndLoggedWithoutItsQuery) {
    gtk::GtkOutsideOpener opener;
    Result<void> refused;
    const auto log = captured_stderr(
        [&] { refused = opener.open_outside("https://pay.example/checkout?token=s3cret"); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), outside_refusal_text(OutsideVerdict::no_recent_input));
    EXPECT_EQ(log, "zellamo-desktop: outside address refused (no recent user input): "
                   "https://pay.example\n");

    Result<void> not_outside;
    const auto second =
        captured_stderr([&] { not_outside = opener.open_outside("file:///etc/passwd"); });
    ASSERT_FALSE(not_outside);
    EXPECT_EQ(second, "zellamo-desktop: outside address refused (not an outside address): file:\n");
}

// Slash, backslash, colon, star, question mark and tab become dashes, so ../../.bashrc cannot
// climb out of the folder. Names that are blank or just .. fall back to a fixed default, while
// non-Latin letters and inner spaces are kept.
TEST(DownloadName, KeepsTheExtensionAndLeavesNoWayOutOfTheFolder) {
    EXPECT_EQ(download_file_name("zellamo-customers.csv"), "zellamo-customers.csv");
    EXPECT_EQ(download_file_name("طلبات 2024-05-06.csv"), "طلبات 2024-05-06.csv");
    EXPECT_EQ(download_file_name("../../.bashrc"), "..-..-.bashrc");
    EXPECT_EQ(download_file_name("a\\b:c*?.png"), "a-b-c--.png");
    EXPECT_EQ(download_file_name("tab\there.csv"), "tab-here.csv");
    EXPECT_EQ(download_file_name("   "), "zellamo-file");
    EXPECT_EQ(download_file_name(".."), "zellamo-file");
    EXPECT_EQ(download_file_name(""), "zellamo-file");
}

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A taken name gets the save time in seconds added before the extension, then -2, -3 and so on,
// and an empty payload still creates a file. The user's existing file keeps its content. A missing
// folder yields an error that begins with the text before {} in the given format.
TEST(DownloadName, ATakenNameIsNeverWrittenOver) {
    testing::ScratchDir scratch;
    const auto folder = scratch.path();
    {
        std::ofstream(folder / "orders.csv") << "the user's own file";
    }
    // A fixed time makes the suffix predictable: 1715000000 seconds since the epoch gives
    // orders-1715000000.csv.
    const auto now = std::chrono::system_clock::time_point(1715000000s);
    const std::string bytes = "a,b";
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto first = save_new_file(folder, "orders.csv", span, now, "x: {}");
    auto second = save_new_file(folder, "orders.csv", span, now, "x: {}");
    auto third = save_new_file(folder, "orders.csv", {}, now, "x: {}");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), "orders-1715000000.csv");
    EXPECT_EQ(second->filename(), "orders-1715000000-2.csv");
    EXPECT_EQ(third->filename(), "orders-1715000000-3.csv");
    EXPECT_EQ(read_all(folder / "orders.csv"), "the user's own file");
    EXPECT_EQ(read_all(*second), "a,b");

    auto nowhere = save_new_file(folder / "missing", "orders.csv", span, now, "تعذر حفظ الملف: {}");
    ASSERT_FALSE(nowhere);
    EXPECT_TRUE(nowhere.error().starts_with("تعذر حفظ الملف: ")) << nowhere.error();
}

} // namespace
} // namespace zl
