// The spooler jobs' own steps, with a spooler that records what it was
// handed: the order of the checks, the temporary file, its removal, and how
// the spooler's answers become the user's texts.
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/print_commands.hpp"
#include "core/spooler.hpp"

#include "../support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zl {
namespace {

namespace fs = std::filesystem;

// Keeps every submission in calls and returns whatever answer holds. Both submit methods go
// through record, so the kind string is the only difference between a raw job and an image job.
struct RecordingSpooler final : Spooler {
    // One submission. kind is "raw" from submit_raw and "image" from submit_image, and file is the
    // path the command handed over.
    struct Call {
        std::string kind, printer;
        fs::path file;
        std::string content; // the file as it was while the spooler had it
    };
    SpoolResult submit_raw(const std::string& printer, const fs::path& file) override {
        return record("raw", printer, file);
    }
    SpoolResult submit_image(const std::string& printer, const fs::path& file) override {
        return record("image", printer, file);
    }
    // Returns printers exactly as the test filled it, which lets the listing test check that order
    // and non-ASCII names pass through unchanged.
    std::vector<std::string> list_printers() override { return printers; }

    // Reads the file at the moment of submission, while it still exists. The tests expect the
    // command to delete it afterwards, so this copy is the only way to check what was written into
    // it.
    SpoolResult record(const char* kind, const std::string& printer, const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        calls.push_back({kind, printer, file, content.str()});
        // The same answer is returned for every call, so a test sets it before calling print.
        return answer;
    }

    std::vector<Call> calls;
    SpoolResult answer;
    std::vector<std::string> printers;
};

// Wall-clock milliseconds since the epoch, the unit of the stamp the tests read back out of the
// temporary file names.
long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The temporary folder is the scratch directory, so fs::is_empty on it proves that no job file was
// left behind.
class SpoolStepsTest : public ::testing::Test {
  protected:
    SpoolStepsTest() {
        add_print_commands(table);
        host.folders.temp = scratch.path();
        host.spooler = &spooler;
    }
    // The command takes its whole request under the single argument "req", so print wraps req in
    // that object.
    Result<Json> print(const Json& req) {
        return table.dispatch("print_thermal_job", Json{{"req", req}}, host);
    }

    // Members are destroyed in reverse order, so the scratch directory outlives the host that
    // points into it.
    testing::ScratchDir scratch;
    RecordingSpooler spooler;
    CommandTable table;
    HostServices host;
};

TEST_F(SpoolStepsTest, EachJobWritesItsStampedFileHandsItOverAndRemovesIt) {
    struct Case {
        std::string mode, member, prefix, extension, done;
    };
    const std::vector<Case> cases = {
        {"system_raw", "escpos_base64", "zl-escpos-", ".bin",
         "تمت الطباعة الحرارية الصامتة على \tEPSON TM-T20 "},
        {"system_image", "png_base64", "zl-receipt-", ".png",
         "تمت الطباعة الصامتة على \tEPSON TM-T20 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        spooler.calls.clear();
        // NUL, 0xff and a newline are in the payload so that the content comparison would catch a
        // text-mode write or a write that stops at a zero byte.
        const Bytes payload = {0x1b, 0x40, 0x00, 0xff, '\n'};
        // before and after bracket the call, so the stamp in the file name must lie between them.
        const auto before = now_ms();
        auto done = print({{"config", {{"mode", c.mode}, {"printer_name", "\tEPSON TM-T20 "}}},
                           {c.member, "\n" + base64_encode(payload) + "  "}});
        const auto after = now_ms();
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(*done, c.done);
        ASSERT_EQ(spooler.calls.size(), 1u);
        const auto& call = spooler.calls[0];
        // system_raw goes to submit_raw and system_image goes to submit_image.
        EXPECT_EQ(call.kind, c.mode == "system_raw" ? "raw" : "image");
        EXPECT_EQ(call.printer, "EPSON TM-T20");
        EXPECT_EQ(call.content, std::string(payload.begin(), payload.end()));
        EXPECT_EQ(call.file.parent_path(), scratch.path());
        const auto name = call.file.filename().string();
        ASSERT_TRUE(name.starts_with(c.prefix) && name.ends_with(c.extension)) << name;
        // Cuts out the digits between prefix and extension. "zl-escpos-" is 10 characters and
        // ".bin" is 4, so a 13-digit stamp gives a 27-character name and substr(10, 27 - 10 - 4 =
        // 13).
        const auto stamp = std::stoll(
            name.substr(c.prefix.size(), name.size() - c.prefix.size() - c.extension.size()));
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        // The file was handed over and then removed, so nothing remains in the folder.
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
}

// Each case breaks one rule. Together they fix the order: the mode's data member must be present,
// then its base64 must decode, and only then is the printer name checked.
TEST_F(SpoolStepsTest, ChecksComeInOrderAndNothingIsWrittenBeforeThem) {
    // Valid base64, so in each case only the rule under test can fail.
    const auto good = base64_encode(Bytes{1, 2, 3});
    struct Case {
        const char* what;
        Json req;
        std::string text;
    };
    // In raw mode a png_base64 member does not count as data, and a null escpos_base64 is the same
    // as a missing one. "AAA" fails on its length even though no printer is named. A name of
    // spaces and a no-break space counts as blank. In image mode escpos_base64 is ignored in the
    // same way.
    const std::vector<Case> cases = {
        {"raw without data",
         {{"config", {{"mode", "system_raw"}, {"printer_name", "P"}}}, {"png_base64", good}},
         "بيانات الطباعة ESC/POS غير موجودة"},
        {"raw data null",
         {{"config", {{"mode", "system_raw"}, {"printer_name", "P"}}}, {"escpos_base64", nullptr}},
         "بيانات الطباعة ESC/POS غير موجودة"},
        {"raw bad base64 before the missing printer",
         {{"config", {{"mode", "system_raw"}}}, {"escpos_base64", "AAA"}},
         "بيانات base64 غير صالحة: invalid length 3 (not a multiple of 4)"},
        {"raw without printer",
         {{"config", {{"mode", "system_raw"}, {"printer_name", " \u00a0 "}}},
          {"escpos_base64", good}},
         "اختر الطابعة المثبتة على الجهاز أولاً"},
        {"picture without picture",
         {{"config", {{"mode", "system_image"}, {"printer_name", "P"}}}, {"escpos_base64", good}},
         "صورة الإيصال غير موجودة"},
        {"picture bad base64 before the missing printer",
         {{"config", {{"mode", "system_image"}}}, {"png_base64", "iVBO*w=="}},
         "بيانات PNG غير صالحة: invalid character '*' at offset 4"},
        {"picture without printer",
         {{"config", {{"mode", "system_image"}}}, {"png_base64", good}},
         "اختر الطابعة المثبتة على الجهاز أولاً"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto done = print(c.req);
        // If the command wrongly succeeds, its success text is printed.
        ASSERT_FALSE(done) << *done;
        EXPECT_EQ(done.error(), c.text);
    }
    // None of the failing cases reached the spooler or left a file.
    EXPECT_TRUE(spooler.calls.empty());
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// The request's printer name is " Kitchen ". Both spooler failures must reach the user in the
// command's own words.
TEST_F(SpoolStepsTest, SpoolerAnswersBecomeTheUsersTexts) {
    const auto good = base64_encode(Bytes{1});
    const Json req = {{"config", {{"mode", "system_raw"}, {"printer_name", " Kitchen "}}},
                      {"escpos_base64", good}};

    // A refusal's message loses its surrounding spaces and newline, and the text names the trimmed
    // printer. An unavailable spooler gets a different text that does not name the printer.
    spooler.answer =
        std::unexpected(SpoolFailure{SpoolFailure::Kind::refused, "  Printer is out of paper.\n"});
    auto refused = print(req);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "فشلت الطباعة على Kitchen: Printer is out of paper.");

    spooler.answer =
        std::unexpected(SpoolFailure{SpoolFailure::Kind::unavailable, "Connection refused"});
    auto unavailable = print(req);
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error(), "تعذر تشغيل الطباعة الصامتة: Connection refused");
    // The temporary file is removed even when the spooler fails.
    EXPECT_TRUE(fs::is_empty(scratch.path()));

    // The temporary file cannot be written: the spooler is never asked.
    spooler.calls.clear();
    spooler.answer = {};
    // A folder that does not exist, so creating the job file fails with the system's "No such file
    // or directory" text. Raw and image jobs each put their own sentence before it.
    host.folders.temp = scratch / "gone";
    auto raw = print(req);
    ASSERT_FALSE(raw);
    EXPECT_EQ(raw.error(), "تعذر تجهيز ملف الطباعة المؤقت: No such file or directory");
    auto image = print({{"config", {{"mode", "system_image"}, {"printer_name", "Kitchen"}}},
                        {"png_base64", good}});
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "تعذر حفظ صورة الإيصال المؤقتة: No such file or directory");
    // With no file written, neither job reached the spooler.
    EXPECT_TRUE(spooler.calls.empty());
}

// Each bad argument must give an error that names both the argument "req" and the command. A port
// given as the text "9100" is refused because it must be a number.
TEST_F(SpoolStepsTest, RequestArgumentErrorsNameTheArgument) {
    const std::vector<Json> bad = {
        Json::object(),                         // no req
        Json{{"req", "print"}},                 // not an object
        Json{{"req", {{"escpos_base64", 42}}}}, // wrong type
        Json{{"req",
              {{"config", {{"mode", "network_tcp"}, {"network_port", "9100"}}}}}}, // port as text
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.dump());
        auto done = table.dispatch("print_thermal_job", args, host);
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().find("req"), std::string::npos) << done.error();
        EXPECT_NE(done.error().find("print_thermal_job"), std::string::npos) << done.error();
    }
    // Unknown members are ignored.
    auto done = table.dispatch(
        "print_thermal_job",
        Json{{"req",
              {{"config", {{"mode", "system_raw"}, {"printer_name", "P"}, {"extra", 1}}},
               {"escpos_base64", "AA=="},
               {"copies", 3}}},
             {"other", true}},
        host);
    // Unknown members inside req, inside config and beside req are all ignored. "AA==" decodes to
    // one zero byte, so the job succeeds.
    EXPECT_TRUE(done) << done.error();
}

TEST_F(SpoolStepsTest, PrinterListComesFromTheSpoolerOrIsEmpty) {
    // The listing must keep the spooler's order and pass the Arabic name through unchanged.
    spooler.printers = {"Bar", "طابعة المطبخ"};
    auto listed = table.dispatch("list_system_printers", Json::object(), host);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (Json{"Bar", "طابعة المطبخ"}));
    host.spooler = nullptr;
    // With no spooler the list is empty rather than an error. A null argument object is accepted
    // too.
    listed = table.dispatch("list_system_printers", nullptr, host);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, Json::array());
}

} // namespace
} // namespace zl
