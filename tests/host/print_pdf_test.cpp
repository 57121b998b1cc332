// save_and_open_pdf: the file name rules, where the file goes, that it never
// overwrites a download, and that opening it does not hold the command up.
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/file_opener.hpp"
#include "core/host_services.hpp"
#include "core/pdf_save.hpp"
#include "core/print_commands.hpp"
#include "platform/linux/file_opener.hpp"

#include "../support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace zl {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Base64 of the text's bytes as they are, for the base64Data argument.
std::string encode(std::string_view text) {
    return base64_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Records each path instead of launching a program, so the command tests start nothing on the
// desktop.
struct RecordingOpener final : FileOpener {
    void open(const fs::path& file) override { opened.push_back(file); }
    std::vector<fs::path> opened;
};

class PdfTest : public ::testing::Test {
  protected:
    PdfTest() {
        add_print_commands(table);
        host.folders.temp = scratch / "tmp";
        host.folders.downloads = scratch / "Downloads";
        host.opener = &opener;
    }

    // A null save_downloads leaves saveDownloads out, so the command's own default applies.
    Result<Json> save(const Json& filename, std::string_view content,
                      Json save_downloads = nullptr) {
        Json args = {{"filename", filename}, {"base64Data", encode(content)}};
        if (!save_downloads.is_null())
            args["saveDownloads"] = save_downloads;
        return table.dispatch("save_and_open_pdf", args, host);
    }

    // The subfolder of the temporary folder where every non-download save lands.
    fs::path temp_folder() const { return host.folders.temp / "zellamo-pdfs"; }

    testing::ScratchDir scratch;
    CommandTable table;
    HostServices host;
    RecordingOpener opener;
};

TEST_F(PdfTest, NamesBecomeFilesInsideTheChosenFolder) {
    struct Case {
        std::string filename;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"cards", "cards.pdf"},
        {"report.pdf", "report.pdf"},
        {"Report.PDF", "Report.PDF"},
        {"x.Pdf", "x.Pdf"},
        {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j.pdf"},
        {"", "zellamo-cards.pdf"},
        {"   ", "zellamo-cards.pdf"},
        {"\t \n", "zellamo-cards.pdf"},
        {" name ", " name .pdf"},       // kept as typed, not trimmed
        {"name.pdf ", "name.pdf .pdf"}, // ".pdf" must end the name
        {"cards.v2", "cards.v2.pdf"},
        {"كروت يوليو", "كروت يوليو.pdf"},
        // Every way out of the folder ends up as a plain name inside it.
        {"../../etc/passwd", "..-..-etc-passwd.pdf"},
        {"..", "...pdf"},
        {".", "..pdf"},
        {"/", "-.pdf"},
        {"\\..\\..\\x.pdf", "-..-..-x.pdf"},
        {std::string("a\0b", 3), "a-b.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(pdf_file_name(c.filename), c.file);
        // Each case writes different content, so a stale file from an earlier case would fail the
        // comparison.
        const std::string content = "%PDF-1.4 " + c.file;
        auto saved = save(c.filename, content);
        ASSERT_TRUE(saved) << saved.error();
        const fs::path path = saved->get<std::string>();
        EXPECT_EQ(path, temp_folder() / c.file);
        EXPECT_EQ(read_file(path), content);
        // canonical resolves links and dot segments, so the saved file really lies in the folder
        // and does not merely have a path that looks as if it does.
        EXPECT_EQ(fs::canonical(path).parent_path(), fs::canonical(temp_folder()));
    }
    // Nothing was written anywhere but the one folder.
    std::size_t outside = 0;
    for (auto& entry : fs::recursive_directory_iterator(scratch.path()))
        if (entry.is_regular_file() && entry.path().parent_path() != temp_folder())
            ++outside;
    EXPECT_EQ(outside, 0u);
}

// The first save takes the plain name. The second finds it taken and gets "-<seconds>.pdf", with a
// lowercase extension even though ".PDF" was asked for.
TEST_F(PdfTest, DownloadsNeverOverwritesAndStampsTheSeconds) {
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    auto first = save("cards-july.PDF", "first", true);
    auto second = save("cards-july.PDF", "second", true);
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    const fs::path downloads = host.folders.downloads;
    EXPECT_EQ(fs::path(first->get<std::string>()), downloads / "cards-july.PDF");
    EXPECT_EQ(read_file(downloads / "cards-july.PDF"), "first");

    const fs::path stamped = second->get<std::string>();
    EXPECT_EQ(stamped.parent_path(), downloads);
    const auto name = stamped.filename().string();
    ASSERT_TRUE(name.starts_with("cards-july-") && name.ends_with(".pdf")) << name;
    // "cards-july-" is 11 characters and ".pdf" is 4. A 10-digit stamp gives a 25-character name
    // and substr(11, 25 - 15 = 10).
    const auto seconds = std::stoll(name.substr(11, name.size() - 15));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(read_file(stamped), "second");

    // Three saves within one second: the stamped name is taken too, and still
    // nothing is overwritten.
    const auto now = std::chrono::system_clock::now();
    const Bytes bytes{'3'};
    auto a = save_pdf(host.folders, "same.pdf", bytes, true, now);
    auto b = save_pdf(host.folders, "same.pdf", bytes, true, now);
    auto c = save_pdf(host.folders, "same.pdf", bytes, true, now);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(*a, *b);
    EXPECT_NE(*b, *c);
    EXPECT_NE(*a, *c);
}

TEST_F(PdfTest, TemporaryFolderReplacesAndIsTheFallback) {
    // The temporary folder overwrites: both saves return the same path, and the file holds the
    // later content.
    auto first = save("sheet", "one");
    auto second = save("sheet", "two", false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(read_file(temp_folder() / "sheet.pdf"), "two");

    // Another user of the shared temporary folder planted a link at the name:
    // the link is replaced by the file, never written through.
    const fs::path victim = scratch / "victim";
    { std::ofstream(victim) << "keep"; }
    fs::remove(temp_folder() / "sheet.pdf");
    fs::create_symlink(victim, temp_folder() / "sheet.pdf");
    auto planted = save("sheet", "three");
    ASSERT_TRUE(planted) << planted.error();
    EXPECT_EQ(read_file(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(temp_folder() / "sheet.pdf"));
    EXPECT_EQ(read_file(temp_folder() / "sheet.pdf"), "three");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp_folder()), fs::directory_iterator()), 1);

    // Downloads asked for but unknown on this system: the temporary folder.
    host.folders.downloads.clear();
    // Downloads was asked for, but its folder is empty. The file goes to the temporary folder, and
    // no Downloads folder is created.
    auto fallback = save("elsewhere", "x", true);
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fs::path(fallback->get<std::string>()), temp_folder() / "elsewhere.pdf");
    EXPECT_FALSE(fs::exists(scratch / "Downloads"));
}

TEST_F(PdfTest, BadInputIsRefusedBeforeAnythingIsWritten) {
    // "JVBER===" decodes to 5 bytes and then meets more padding than base64 allows. The error
    // reports offset 5.
    auto bad = table.dispatch("save_and_open_pdf",
                              Json{{"filename", "x"}, {"base64Data", "JVBER==="}}, host);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "بيانات PDF غير صالحة: invalid padding at offset 5");
    auto wrong_type = table.dispatch(
        "save_and_open_pdf",
        Json{{"filename", "x"}, {"base64Data", encode("x")}, {"saveDownloads", "yes"}}, host);
    ASSERT_FALSE(wrong_type);
    EXPECT_NE(wrong_type.error().find("saveDownloads"), std::string::npos);
    auto missing = table.dispatch("save_and_open_pdf", Json{{"filename", "x"}}, host);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("base64Data"), std::string::npos);
    // None of the three bad requests created the temporary folder or reached the opener, so the
    // arguments are checked before anything is written.
    EXPECT_FALSE(fs::exists(host.folders.temp));
    EXPECT_TRUE(opener.opened.empty());

    // A folder that cannot be made.
    { std::ofstream(scratch / "file") << "x"; }
    // The temporary folder is now a regular file, so the PDF subfolder cannot be made inside it.
    host.folders.temp = scratch / "file";
    auto no_folder = save("x", "x");
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().starts_with("تعذر تجهيز مجلد الحفظ: ")) << no_folder.error();
}

TEST_F(PdfTest, TheSavedFileIsHandedToTheOpener) {
    auto saved = save("open me", "%PDF");
    ASSERT_TRUE(saved);
    ASSERT_EQ(opener.opened.size(), 1u);
    // The opener receives exactly the path the command returned.
    EXPECT_EQ(opener.opened[0], fs::path(saved->get<std::string>()));
}

// The desktop's own opener, for real: the default program for PDF files is
// a script that only finishes once the test lets it. The command must have
// answered long before that.
TEST(GioFileOpener, StartsTheDefaultProgramWithoutWaitingForIt) {
    // Builds private XDG data and config folders. A desktop entry and a mimeapps.list make
    // viewer.sh the default program for PDF files.
    testing::ScratchDir scratch;
    const auto dir = scratch.path();
    fs::create_directories(dir / "data/applications");
    fs::create_directories(dir / "config");
    const auto viewer = dir / "viewer.sh";
    {
        std::ofstream out(viewer);
        // The script writes its first argument to "opened", waits until "release" exists, and then
        // creates "finished".
        out << "#!/bin/sh\n"
            << "printf '%s' \"$1\" > '" << (dir / "opened").string() << "'\n"
            << "while [ ! -e '" << (dir / "release").string() << "' ]; do sleep 0.05; done\n"
            << "touch '" << (dir / "finished").string() << "'\n";
    }
    // The owner can execute the script, so the desktop entry's Exec line can start it.
    fs::permissions(viewer, fs::perms::owner_all);
    {
        std::ofstream out(dir / "data/applications/zl-test-viewer.desktop");
        out << "[Desktop Entry]\nType=Application\nName=Test viewer\nMimeType=application/pdf;\n"
            << "Exec=" << viewer.string() << " %f\n";
    }
    {
        std::ofstream out(dir / "config/mimeapps.list");
        out << "[Default Applications]\napplication/pdf=zl-test-viewer.desktop\n";
    }
    // The space in the name checks that the path reaches the program as one argument, through %f
    // and "$1".
    const auto pdf = dir / "sheet one.pdf";
    { std::ofstream(pdf) << "%PDF-1.4\n%%EOF\n"; }

    // GIO reads the XDG folders once per process: open from a fresh child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The system's folders stay after ours: they hold the type database.
        const char* system = std::getenv("XDG_DATA_DIRS");
        const std::string dirs = (dir / "data").string() + ":" +
                                 (system && *system ? system : "/usr/local/share:/usr/share");
        ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        ::unsetenv("DISPLAY");
        // "returned" is written only after open has returned, and _exit then ends the child
        // without running exit handlers or flushing stdio buffers inherited from the test process.
        gtk::GioFileOpener().open(pdf);
        std::ofstream(dir / "returned") << "yes";
        ::_exit(0);
    }
    int status = 0;
    // When the child has exited, "release" does not exist yet, so the viewer cannot have finished.
    // If "finished" already existed, open would have waited for the program.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(dir / "returned"));
    EXPECT_FALSE(fs::exists(dir / "finished")) << "the opener waited for the program";

    // Polls for up to 200 × 50 ms = 10 s for the viewer to start, then lets it finish and waits up
    // to 10 s again.
    for (int i = 0; i < 200 && !fs::exists(dir / "opened"); ++i)
        std::this_thread::sleep_for(50ms);
    { std::ofstream(dir / "release") << "go"; }
    for (int i = 0; i < 200 && !fs::exists(dir / "finished"); ++i)
        std::this_thread::sleep_for(50ms);
    // The viewer received the full path with its space as its single argument.
    EXPECT_EQ(read_file(dir / "opened"), pdf.string());
    EXPECT_TRUE(fs::exists(dir / "finished"));
}

} // namespace
} // namespace zl
