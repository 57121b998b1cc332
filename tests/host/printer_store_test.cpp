// The settings file desktop-printer.json: what loading each kind of file gives,
// the exact bytes a save writes, and the save failures with their texts.
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/printer_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using zl::Json;
using zl::PrinterConfig;

namespace {

// A unique folder under /tmp for one test, removed with everything in it when the object goes out
// of scope.
class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/zl-store-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The file is read in binary, so line ends are compared exactly as written. A file that cannot be
// opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // The parent folders are created first, so a test can place a file in a configuration folder
    // that does not exist yet.
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the code
    // under test reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every member differs from the defaults, which are disabled, empty name and host, port 9100, 80
// mm, auto cut on, drawer off and tray on. A member that is dropped or read from the wrong key
// therefore shows up as a difference.
PrinterConfig network_printer() {
    PrinterConfig c;
    c.mode = "network_tcp";
    c.printer_name = "XP-80";
    c.network_host = "192.168.1.50";
    c.network_port = 9101;
    c.paper_mm = 58;
    c.auto_cut = false;
    c.open_drawer = true;
    c.minimize_to_tray = false;
    return c;
}

struct LoadCase {
    const char* name;
    std::string file;
    PrinterConfig expected;
};

PrinterConfig with_mode(const char* mode) {
    PrinterConfig c;
    c.mode = mode;
    return c;
}

const PrinterConfig defaults{};

// Every rejected file also carries valid non-default members, so a file that
// is wrongly half-read shows up as a difference from the defaults.
std::vector<LoadCase> load_cases() {
    // The first group is accepted: missing members take defaults, unknown members and unknown mode
    // texts are kept or ignored, and port and paper accept 0 through 65535. In every later case
    // the whole file is rejected, including 9100.0, duplicate keys, a trailing comment, a byte
    // order mark and bytes that are not UTF-8.
    return {
        {"only_mode", R"({"mode": "system_raw"})", with_mode("system_raw")},
        {"full_record",
         R"({"mode":"network_tcp","printer_name":"XP-80","network_host":"192.168.1.50",)"
         R"("network_port":9101,"paper_mm":58,"auto_cut":false,"open_drawer":true,"minimize_to_tray":false})",
         network_printer()},
        {"members_in_any_order",
         R"({"minimize_to_tray":false,"open_drawer":true,"auto_cut":false,"paper_mm":58,)"
         R"("network_port":9101,"network_host":"192.168.1.50","printer_name":"XP-80","mode":"network_tcp"})",
         network_printer()},
        {"extra_member_ignored", R"({"mode":"system_image","color":"red","nested":{"a":[1,2]}})",
         with_mode("system_image")},
        {"white_space_around", " \t\r\n{\"mode\":\"system_raw\"}\n\n  ", with_mode("system_raw")},
        {"unknown_mode_kept_as_text", R"({"mode":"laser"})", with_mode("laser")},
        {"port_zero_and_max", R"({"network_port":0,"paper_mm":65535})",
         [] {
             PrinterConfig c;
             c.network_port = 0;
             c.paper_mm = 65535;
             return c;
         }()},
        {"arabic_printer_name", "{\"printer_name\":\"طابعة الكاشير\"}",
         [] {
             PrinterConfig c;
             c.printer_name = "طابعة الكاشير";
             return c;
         }()},

        {"port_70000", R"({"mode":"network_tcp","network_port":70000})", defaults},
        {"port_as_text", R"({"mode":"network_tcp","network_port":"9100"})", defaults},
        {"port_negative", R"({"mode":"network_tcp","network_port":-1})", defaults},
        {"port_fraction", R"({"mode":"network_tcp","network_port":9100.5})", defaults},
        {"port_written_as_float", R"({"mode":"network_tcp","network_port":9100.0})", defaults},
        {"null_in_place_of_text", R"({"mode":null,"paper_mm":58})", defaults},
        {"null_in_place_of_boolean", R"({"mode":"system_raw","auto_cut":null})", defaults},
        {"boolean_as_number", R"({"mode":"system_raw","open_drawer":1})", defaults},
        {"duplicated_member", R"({"mode":"system_raw","paper_mm":58,"mode":"network_tcp"})",
         defaults},
        {"duplicated_unknown_member", R"({"mode":"system_raw","x":1,"x":2})", defaults},
        {"text_after_the_value", R"({"mode":"system_raw"} x)", defaults},
        {"second_value", R"({"mode":"system_raw"}{})", defaults},
        {"malformed", R"({"mode":"system_raw",})", defaults},
        {"comment", "{\"mode\":\"system_raw\"} // note", defaults},
        {"not_an_object", R"(["system_raw"])", defaults},
        {"empty_file", "", defaults},
        {"only_white_space", "  \n", defaults},
        {"not_utf8", "{\"mode\":\"system_raw\",\"printer_name\":\"\xff\xfe\"}", defaults},
        {"byte_order_mark", "\xEF\xBB\xBF{\"mode\":\"system_raw\"}", defaults},
    };
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

// Each case writes its file into a fresh folder, so no case sees another case's file.
TEST_P(LoadTable, GivesTheRecordOrTheFullDefaults) {
    TempFolder home;
    zl::Folders folders{home.path() / "com.zellamo.desktop", home.path(), home.path()};
    write_bytes(folders.config / "desktop-printer.json", GetParam().file);
    EXPECT_EQ(zl::load_printer_config(folders), GetParam().expected);
}

// The case name becomes the test's name, so it may only use letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Files, LoadTable, ::testing::ValuesIn(load_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PrinterStore, NoFileGivesDefaultsAndCreatesTheFolderButNoFile) {
    TempFolder home;
    // The configuration folder is two levels below folders that do not exist. Loading must create
    // the whole chain and still write no file.
    zl::Folders folders{home.path() / "a" / "b" / "com.zellamo.desktop", home.path(), home.path()};
    const PrinterConfig loaded = zl::load_printer_config(folders);
    EXPECT_EQ(loaded.mode, "disabled");
    EXPECT_EQ(loaded.network_port, 9100);
    EXPECT_EQ(loaded.paper_mm, 80);
    EXPECT_TRUE(loaded.auto_cut);
    EXPECT_FALSE(loaded.open_drawer);
    EXPECT_TRUE(loaded.minimize_to_tray);
    EXPECT_TRUE(fs::is_directory(folders.config));
    EXPECT_FALSE(fs::exists(folders.config / "desktop-printer.json"));
}

TEST(PrinterStore, SavesTheDefaultRecordByteForByte) {
    TempFolder home;
    zl::Folders folders{home.path() / "com.zellamo.desktop", home.path(), home.path()};
    ASSERT_TRUE(zl::save_printer_config(folders, PrinterConfig{}));
    // The exact layout: two-space indent, one member per line in a fixed order, a space after each
    // colon, and no line end after the closing brace.
    EXPECT_EQ(read_bytes(folders.config / "desktop-printer.json"), "{\n"
                                                                   "  \"mode\": \"disabled\",\n"
                                                                   "  \"printer_name\": \"\",\n"
                                                                   "  \"network_host\": \"\",\n"
                                                                   "  \"network_port\": 9100,\n"
                                                                   "  \"paper_mm\": 80,\n"
                                                                   "  \"auto_cut\": true,\n"
                                                                   "  \"open_drawer\": false,\n"
                                                                   "  \"minimize_to_tray\": true\n"
                                                                   "}");
}

TEST(PrinterStore, RoundTripKeepsEveryFieldIncludingAwkwardText) {
    TempFolder home;
    zl::Folders folders{home.path() / "com.zellamo.desktop", home.path(), home.path()};
    PrinterConfig config = network_printer();
    // The name includes a quote, a backslash, a tab and a newline, each of which needs an escape
    // in JSON, plus non-ASCII text.
    config.printer_name = "طابعة \"المطبخ\" \\ رقم 2\ttab\n";
    ASSERT_TRUE(zl::save_printer_config(folders, config));
    const std::string text = read_bytes(folders.config / "desktop-printer.json");
    EXPECT_NE(text.find("\"printer_name\": \"طابعة \\\"المطبخ\\\" \\\\ رقم 2\\ttab\\n\""),
              std::string::npos)
        << text;
    EXPECT_EQ(zl::load_printer_config(folders), config);
}

TEST(PrinterStore, SaveReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempFolder home;
    zl::Folders folders{home.path() / "com.zellamo.desktop", home.path(), home.path()};
    // The old file is 5002 bytes, which is longer than the new record. A save that overwrote in
    // place without truncating would leave trailing spaces and {}, and loading would then fall
    // back to defaults.
    write_bytes(folders.config / "desktop-printer.json", std::string(5000, ' ') + "{}");
    ASSERT_TRUE(zl::save_printer_config(folders, network_printer()));
    EXPECT_EQ(zl::load_printer_config(folders), network_printer());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folders.config))
        ++files;
    // The saved file is the only entry left, so no temporary or backup file stays behind after the
    // save.
    EXPECT_EQ(files, 1u);
}

TEST(PrinterStore, SaveFailuresNameTheStepAndKeepThePreviousFile) {
    TempFolder home;
    {
        // An empty configuration path makes the first step fail, and the error starts with that
        // step's fixed prefix.
        zl::Folders none{"", home.path(), home.path()};
        auto saved = zl::save_printer_config(none, PrinterConfig{});
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("تعذر الوصول لمجلد الإعدادات: ")) << saved.error();
    }
    {
        write_bytes(home.path() / "plain-file", "x");
        // The configuration folder would have to be created under a plain file, so creating the
        // folder fails. Loading from the same place must then still give the defaults.
        zl::Folders under_file{home.path() / "plain-file" / "com.zellamo.desktop", home.path(),
                               home.path()};
        auto saved = zl::save_printer_config(under_file, PrinterConfig{});
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("تعذر إنشاء مجلد الإعدادات: ")) << saved.error();
        EXPECT_EQ(zl::load_printer_config(under_file), PrinterConfig{});
    }
    {
        // The file's place is taken by a folder with something in it: the write fails.
        zl::Folders folders{home.path() / "blocked", home.path(), home.path()};
        // The file's name is taken by a non-empty folder, so the write step fails. The folder's
        // content must be left untouched.
        write_bytes(folders.config / "desktop-printer.json" / "keep", "x");
        auto saved = zl::save_printer_config(folders, network_printer());
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("تعذر كتابة ملف الإعدادات: ")) << saved.error();
        EXPECT_EQ(read_bytes(folders.config / "desktop-printer.json" / "keep"), "x");
    }
    {
        zl::Folders folders{home.path() / "bad-text", home.path(), home.path()};
        ASSERT_TRUE(zl::save_printer_config(folders, network_printer()));
        PrinterConfig broken;
        // A name that is not valid UTF-8 makes the serialisation step fail. The good file saved
        // just before must still load unchanged.
        broken.printer_name = "\xff\xfe";
        auto saved = zl::save_printer_config(folders, broken);
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("خطأ في حفظ الإعدادات: ")) << saved.error();
        EXPECT_EQ(zl::load_printer_config(folders), network_printer());
    }
}

// The two commands, as the page calls them.
class PrinterCommands : public ::testing::Test {
  protected:
    // The folders are set before the commands are registered. Each call then passes the same host,
    // so every command sees this test's temporary folder.
    void SetUp() override {
        host.folders = {home.path() / "com.zellamo.desktop", home.path(), home.path()};
        zl::add_printer_config_commands(table);
    }
    zl::Result<Json> call(const char* name, const Json& args) {
        return table.dispatch(name, args, host);
    }
    fs::path file() const { return host.folders.config / "desktop-printer.json"; }

    TempFolder home;
    zl::HostServices host;
    zl::CommandTable table;
};

TEST_F(PrinterCommands, LoadAnswersTheRecordWithMembersInFileOrder) {
    auto loaded = call("load_printer_config", Json::object());
    ASSERT_TRUE(loaded);
    // With no file, the answer is the default record, and its members come in the same order the
    // saved file uses, as the exact string shows.
    EXPECT_EQ(loaded->dump(),
              R"({"mode":"disabled","printer_name":"","network_host":"","network_port":9100,)"
              R"("paper_mm":80,"auto_cut":true,"open_drawer":false,"minimize_to_tray":true})");
}

TEST_F(PrinterCommands, SaveFillsMissingMembersWithDefaultsAndDropsUnknownOnes) {
    write_bytes(file(), R"({"mode":"system_raw","legacy":"x"})");
    auto loaded = call("load_printer_config", Json::object());
    ASSERT_TRUE(loaded);
    // Members missing from the request take their default values. Unknown members, whether from
    // the request or from the old file, appear neither in the answer nor in the written file.
    auto saved =
        call("save_printer_config",
             Json{{"config",
                   Json{{"mode", "network_tcp"}, {"network_host", "10.0.0.9"}, {"extra", 1}}}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ((*saved)["minimize_to_tray"], true);
    EXPECT_EQ((*saved)["network_port"], 9100);
    EXPECT_FALSE(saved->contains("extra"));
    const std::string text = read_bytes(file());
    EXPECT_EQ(text.find("legacy"), std::string::npos);
    EXPECT_EQ(text.find("extra"), std::string::npos);
    EXPECT_EQ(zl::load_printer_config(host.folders).network_host, "10.0.0.9");
}

TEST_F(PrinterCommands, SaveRefusesWrongTypesBeforeWritingAnything) {
    ASSERT_TRUE(zl::save_printer_config(host.folders, network_printer()));
    const std::string before = read_bytes(file());
    struct Bad {
        Json args;
        std::string member;
    };
    // Each bad request must fail with an error that names the config argument, the command and the
    // offending member. A config that is a string instead of an object has no member, and the
    // empty string is found at any position.
    for (const Bad& bad : std::vector<Bad>{
             {Json{{"config", Json{{"network_port", 70000}}}}, "network_port"},
             {Json{{"config", Json{{"network_port", "9100"}}}}, "network_port"},
             {Json{{"config", Json{{"auto_cut", "yes"}}}}, "auto_cut"},
             {Json{{"config", Json{{"mode", nullptr}}}}, "mode"},
             {Json{{"config", "disabled"}}, ""},
         }) {
        auto saved = call("save_printer_config", bad.args);
        ASSERT_FALSE(saved) << bad.args.dump();
        EXPECT_NE(saved.error().find("config"), std::string::npos) << saved.error();
        EXPECT_NE(saved.error().find("save_printer_config"), std::string::npos) << saved.error();
        EXPECT_NE(saved.error().find(bad.member), std::string::npos) << saved.error();
    }
    // A missing config key, a key spelled with a capital letter, and a null value all give the
    // same fixed error.
    for (const Json& missing :
         {Json::object(), Json{{"Config", Json::object()}}, Json{{"config", nullptr}}}) {
        auto saved = call("save_printer_config", missing);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), "الوسيط config مطلوب للأمر save_printer_config");
    }
    // No refused request touched the file, so it still holds the bytes saved at the start.
    EXPECT_EQ(read_bytes(file()), before);
}

} // namespace
