// Signed updates end to end: releases signed by the real minisign tool, served
// over loopback HTTP, checked and installed through the host commands.
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/service_commands.hpp"
#include "core/updater.hpp"
#include "platform/linux/updater_install.hpp"
#include "update_test_server.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zl::Json;

// Reads the whole file in binary, so release and signature bytes compare exactly.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent directories before writing.
void spit(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// libsodium's encoded length counts a terminating NUL that bin2base64 writes; for 3 bytes that is
// 4 characters plus NUL, so size 5 becomes 4 after pop_back.
std::string base64(const std::string& data) {
    std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

// Single quotes make the shell pass each path or trusted comment, which can hold spaces, as one
// argument.
std::string quote(const std::string& s) {
    return "'" + s + "'";
}

// Output is discarded and input comes from /dev/null, so nothing can wait on a prompt; a nonzero
// exit fails with the command in the message.
void sh(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1 </dev/null").c_str()), 0) << command;
}

// mkdtemp fills in the XXXXXX to make a new unique directory, which is removed with all its
// contents on destruction.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "zl-update-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Each value names one way the release, its signature or its addresses are spoiled; none leaves
// them intact.
enum class Fault { none, tamper, edit_comment, cut_short, legacy, http_file, http_endpoint };
// Where the check-then-install flow is expected to stop.
enum class Expect { installed, nothing_offered, refused_at_check, refused_at_install };

struct SignatureCase {
    const char* name;
    const char* offered; // the manifest's version
    const char* trusted; // the trusted comment given to minisign
    bool other_key;      // signed by a key the program does not trust
    Fault fault;
    Expect expect;
    const char* error_part; // a piece of the error text the page gets
};

const SignatureCase cases[] = {
    {"good", "1.1.0", "version:1.1.0 file:zellamo-desktop", false, Fault::none, Expect::installed,
     ""},
    {"tampered_file", "1.1.0", "version:1.1.0", false, Fault::tamper, Expect::refused_at_install,
     "توقيع ملف التحديث مش مطابق"},
    {"other_key", "1.1.0", "version:1.1.0", true, Fault::none, Expect::refused_at_install,
     "بمفتاح غير مفتاحنا"},
    {"altered_trusted_comment", "1.1.0", "version:1.1.0", false, Fault::edit_comment,
     Expect::refused_at_install, "التعليق الموثّق"},
    {"equal_version", "1.0.0", "version:1.0.0", false, Fault::none, Expect::nothing_offered, ""},
    {"older_version", "0.9.0", "version:0.9.0", false, Fault::none, Expect::nothing_offered, ""},
    {"old_signed_release_offered_as_new", "1.1.0", "version:1.0.0", false, Fault::none,
     Expect::refused_at_install, "مش مطابق للتحديث المعروض"},
    {"version_missing_from_comment", "1.1.0", "timestamp:1700000000 file:zellamo-desktop", false,
     Fault::none, Expect::refused_at_install, "مش بيحدد رقم الإصدار"},
    {"legacy_unhashed_signature", "1.1.0", "version:1.1.0", false, Fault::legacy,
     Expect::refused_at_install, "صيغة قديمة"},
    {"truncated_download", "1.1.0", "version:1.1.0", false, Fault::cut_short,
     Expect::refused_at_install, "تعذر تنزيل التحديث"},
    {"plain_http_download_off_loopback", "1.1.0", "version:1.1.0", false, Fault::http_file,
     Expect::refused_at_check, "HTTPS"},
    {"plain_http_endpoint_off_loopback", "1.1.0", "version:1.1.0", false, Fault::http_endpoint,
     Expect::refused_at_check, "HTTPS"},
};

// gtest prints the parameter through this, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateSignatures : public ::testing::TestWithParam<SignatureCase> {
  protected:
    // Two key pairs are made once for the whole suite and shared by every case; -W leaves the
    // secret keys without a password so signing runs unattended.
    static void SetUpTestSuite() {
        keys_ = std::make_unique<TempDir>();
        for (const char* who : {"ours", "other"})
            sh("minisign -G -W -p " + quote((keys_->path / who).string() + ".pub") + " -s " +
               quote((keys_->path / who).string() + ".key"));
    }
    static void TearDownTestSuite() { keys_.reset(); }
    static fs::path key(const char* who, const char* ext) {
        return keys_->path / (std::string(who) + ext);
    }

    static inline std::unique_ptr<TempDir> keys_;
};

TEST_P(UpdateSignatures, OnlyAVerifiedNewerReleaseIsInstalled) {
    const SignatureCase& c = GetParam();
    TempDir work;
    zl::test::HttpServer server;

    // A release big enough that a cut-short transfer really is partial.
    std::string release;
    // Each line is 22 bytes for a version such as 1.1.0, so the release is 440000 bytes.
    for (int i = 0; i < 20000; ++i)
        release += "zellamo-desktop " + std::string(c.offered) + "\n";
    const fs::path release_file = work.path / "release.bin";
    spit(release_file, release);
    const fs::path sig_file = work.path / "release.bin.minisig";
    // -l signs in the legacy format for that fault; -t sets the trusted comment and -x the
    // signature file.
    sh(std::string("minisign -S ") + (c.fault == Fault::legacy ? "-l " : "") + "-s " +
       quote(key(c.other_key ? "other" : "ours", ".key").string()) + " -m " +
       quote(release_file.string()) + " -t " + quote(c.trusted) + " -x " +
       quote(sig_file.string()));
    std::string signature = slurp(sig_file);
    // Confirms minisign wrote the trusted comment as given, so later failures come from the
    // program and not from signing.
    ASSERT_NE(signature.find("trusted comment: " + std::string(c.trusted)), std::string::npos);
    if (c.fault == Fault::edit_comment) {
        // The insertion goes at the end of the trusted comment line, after signing, so the
        // signature no longer covers that line's text.
        auto at = signature.find("\ntrusted comment: ") + 1;
        signature.insert(signature.find('\n', at), " channel:beta");
    }

    std::string served = release;
    if (c.fault == Fault::tamper)
        served[served.size() / 2] ^= 0x01;
    server.set("/files/zellamo-desktop", {200, served, c.fault == Fault::cut_short});

    // Only the download address leaves loopback here; the manifest endpoint stays on the test
    // server.
    std::string file_url = c.fault == Fault::http_file ? "http://192.0.2.10/files/zellamo-desktop"
                                                       : server.url("/files/zellamo-desktop");
    // The entry for another platform carries a signature that is never valid and must be ignored.
    Json manifest = {
        {"version", c.offered},
        {"notes", "تحسينات الطباعة"},
        {"date", "2026-01-15T10:00:00Z"},
        {"platforms",
         {{zl::update_platform_key(), {{"url", file_url}, {"signature", signature}}},
          {"windows-x86_64",
           {{"url", "https://downloads.example/setup.exe"}, {"signature", "unused"}}}}}};
    server.set("/latest.json", {200, manifest.dump(), false});

    // The file replace_program overwrites; mode 0755 lets the install be checked to keep it
    // executable.
    const fs::path target = work.path / "installed" / "zellamo-desktop";
    spit(target, "the running program 1.0.0");
    fs::permissions(target, fs::perms(0755));
    const fs::path downloads = work.path / "downloads";
    // The install hook runs only after verification passes, so every refused case must leave this
    // at 0.
    int installs = 0;
    // The trusted key is the base64 of the whole .pub file, the same form UpdateKeys checks.
    zl::ManifestUpdater updater({
        .endpoint = c.fault == Fault::http_endpoint ? "http://192.0.2.10/latest.json"
                                                    : server.url("/latest.json"),
        .public_key = base64(slurp(key("ours", ".pub"))),
        .current_version = "1.0.0",
        .platform = zl::update_platform_key(),
        .download_dir = downloads,
        .install =
            [&](const fs::path& verified) {
                ++installs;
                return zl::gtk::replace_program(verified, target);
            },
    });
    zl::HostServices host;
    host.updater = &updater;
    zl::CommandTable table;
    zl::add_service_commands(table);

    // Goes through the command table rather than the updater directly, so the JSON the page
    // receives is what gets checked.
    auto checked = table.dispatch("updater_check", Json::object(), host);
    std::optional<zl::Result<Json>> installed;
    switch (c.expect) {
    case Expect::refused_at_check:
        ASSERT_FALSE(checked.has_value());
        EXPECT_NE(checked.error().find(c.error_part), std::string::npos) << checked.error();
        break;
    case Expect::nothing_offered:
        ASSERT_TRUE(checked.has_value()) << checked.error();
        EXPECT_TRUE(checked->is_null()) << checked->dump();
        break;
    case Expect::installed:
    case Expect::refused_at_install:
        ASSERT_TRUE(checked.has_value()) << checked.error();
        ASSERT_TRUE(checked->is_object()) << checked->dump();
        // rid is compared with itself because the updater chooses its value; only its presence and
        // integer type are checked.
        EXPECT_EQ(*checked, (Json{{"available", true},
                                  {"version", c.offered},
                                  {"body", "تحسينات الطباعة"},
                                  {"currentVersion", "1.0.0"},
                                  {"date", "2026-01-15T10:00:00Z"},
                                  {"rid", (*checked)["rid"]}}));
        ASSERT_TRUE((*checked)["rid"].is_number_integer());
        // The rid from check is handed back unchanged, as the page would.
        installed =
            table.dispatch("updater_download_and_install", Json{{"rid", (*checked)["rid"]}}, host);
        break;
    }

    if (c.expect == Expect::installed) {
        ASSERT_TRUE(installed->has_value()) << installed->error();
        EXPECT_TRUE((*installed)->is_null());
        EXPECT_EQ(installs, 1);
        // The target now holds exactly the served release and keeps its 0755 mode.
        EXPECT_EQ(slurp(target), release);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    } else {
        if (installed) {
            ASSERT_FALSE(installed->has_value());
            EXPECT_NE(installed->error().find(c.error_part), std::string::npos)
                << installed->error();
        }
        EXPECT_EQ(installs, 0);
        EXPECT_EQ(slurp(target), "the running program 1.0.0");
    }
    // Nothing is left behind: a refused download is deleted, an installed one moved in.
    EXPECT_TRUE(!fs::exists(downloads) || fs::is_empty(downloads));
    // The install directory holds only the program file, with no temporary copy left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
              1);
    // Addresses off this machine that are not HTTPS are refused before any transfer.
    if (c.fault == Fault::http_file) {
        // The manifest was fetched but the download was refused before any request for the file.
        EXPECT_EQ(server.requests(), std::vector<std::string>{"/latest.json"});
    }
    if (c.fault == Fault::http_endpoint) {
        EXPECT_TRUE(server.requests().empty());
    }
}

// Test names take the case name, so each instance reads as
// Table/UpdateSignatures.OnlyAVerifiedNewerReleaseIsInstalled/good and so on.
INSTANTIATE_TEST_SUITE_P(Table, UpdateSignatures, ::testing::ValuesIn(cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Each check issues a new rid, and only the most recent one may be used for an install.
TEST(UpdateCommands, AnUpdateIsClaimedOnlyByTheRidOfTheLatestCheck) {
    TempDir work;
    zl::test::HttpServer server;
    Json manifest = {
        {"version", "2.0.0"},
        {"platforms",
         {{zl::update_platform_key(), {{"url", server.url("/f")}, {"signature", "x"}}}}}};
    server.set("/latest.json", {200, manifest.dump(), false});
    int installs = 0;
    zl::ManifestUpdater updater({.endpoint = server.url("/latest.json"),
                                 .public_key = "",
                                 .current_version = "1.0.0",
                                 .platform = zl::update_platform_key(),
                                 .download_dir = work.path,
                                 .install = [&](const fs::path&) -> zl::Result<void> {
                                     ++installs;
                                     return {};
                                 }});
    auto first = updater.check();
    auto second = updater.check();
    ASSERT_TRUE(first && second);
    // Missing notes and date read as empty texts.
    EXPECT_EQ((*second)["body"], "");
    EXPECT_EQ((*second)["date"], "");
    EXPECT_NE((*first)["rid"], (*second)["rid"]);
    // The first rid is stale once the second check has run, so it is refused without any download.
    auto stale = updater.download_and_install((*first)["rid"].get<std::int64_t>());
    ASSERT_FALSE(stale.has_value());
    EXPECT_NE(stale.error().find("اعمل تحقق من التحديثات تاني"), std::string::npos);
    EXPECT_EQ(installs, 0);
    // Exactly two manifest fetches and no file request prove the stale rid never reached the
    // network.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/latest.json", "/latest.json"}));
}

// Unparseable JSON, missing or bad fields, and non-200 statuses are all errors; only a valid
// manifest with nothing for this platform reads as no update.
TEST(UpdateCommands, BrokenManifestsAreErrorsNotUpdates) {
    zl::test::HttpServer server;
    const std::string platform = zl::update_platform_key();
    struct Row {
        const char* name;
        int status;
        std::string body;
    };
    const Row rows[] = {
        {"not json", 200, "<html>"},
        {"no version", 200, Json{{"platforms", Json::object()}}.dump()},
        {"bad version", 200, Json{{"version", "2.x"}, {"platforms", Json::object()}}.dump()},
        {"no platforms", 200, Json{{"version", "2.0.0"}}.dump()},
        {"entry without signature", 200,
         Json{{"version", "2.0.0"}, {"platforms", {{platform, {{"url", "https://a.example/f"}}}}}}
             .dump()},
        {"server error", 500, "{}"},
        {"missing", 404, "{}"},
    };
    for (const auto& row : rows) {
        // The same server is reused, with the manifest route replaced for each row.
        server.set("/latest.json", {row.status, row.body, false});
        zl::ManifestUpdater updater({.endpoint = server.url("/latest.json"),
                                     .public_key = "",
                                     .current_version = "1.0.0",
                                     .platform = platform,
                                     .download_dir = fs::temp_directory_path(),
                                     .install = {}});
        auto r = updater.check();
        EXPECT_FALSE(r.has_value()) << row.name;
    }
    // A newer release that carries nothing for this platform offers nothing.
    server.set("/latest.json",
               {200,
                Json{{"version", "2.0.0"},
                     {"platforms",
                      {{"windows-x86_64", {{"url", "https://a.example/f"}, {"signature", "s"}}}}}}
                    .dump(),
                false});
    zl::ManifestUpdater updater({.endpoint = server.url("/latest.json"),
                                 .public_key = "",
                                 .current_version = "1.0.0",
                                 .platform = platform,
                                 .download_dir = fs::temp_directory_path(),
                                 .install = {}});
    auto r = updater.check();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_TRUE(r->is_null());
}

TEST(UpdateVersions, CompareAsNumbersWithPreReleasesBelowTheRelease) {
    struct Row {
        const char* a;
        const char* b;
        int order; // sign of a <=> b
    };
    // Components compare as numbers and missing ones count as zero, so 1.0 equals 1.0.0; a
    // pre-release sorts below its release; numeric pre-release parts compare as numbers, so beta.2
    // is below beta.10; other parts compare as text, so rc is above beta; build metadata is
    // ignored.
    const Row rows[] = {
        {"1.10.0", "1.9.0", 1},
        {"1.0.0", "1.0", 0},
        {"1.0.1", "1.0.0", 1},
        {"2.0.0", "10.0.0", -1},
        {"1.1.0-beta.1", "1.1.0", -1},
        {"1.1.0-beta.2", "1.1.0-beta.10", -1},
        {"1.1.0-rc.1", "1.1.0-beta.9", 1},
        {"1.0.0+build.5", "1.0.0", 0},
    };
    for (const auto& row : rows) {
        auto a = zl::parse_version(row.a), b = zl::parse_version(row.b);
        ASSERT_TRUE(a && b) << row.a << " " << row.b;
        auto c = zl::compare_versions(*a, *b);
        int got = c < 0 ? -1 : c > 0 ? 1 : 0;
        EXPECT_EQ(got, row.order) << row.a << " vs " << row.b;
    }
    // The last entry has 20 digits, beyond any 64-bit integer, so it cannot parse; the others each
    // break the form at one spot.
    for (const char* bad :
         {"", "1..0", "v1.0.0", "1.0.0-", "1.0.x", "1.0.0-be ta", "99999999999999999999"})
        EXPECT_FALSE(zl::parse_version(bad)) << bad;
}

// Only a word starting exactly with version: counts; a word that merely ends in version does not,
// and two version words give no answer rather than picking one.
TEST(UpdateVersions, TheSignedVersionIsOneWordOfTheTrustedComment) {
    EXPECT_EQ(zl::signed_version("timestamp:1 version:1.2.0 file:x"), "1.2.0");
    EXPECT_EQ(zl::signed_version("version:1.2.0"), "1.2.0");
    EXPECT_EQ(zl::signed_version("myversion:1.2.0"), std::nullopt);
    EXPECT_EQ(zl::signed_version("version:1.2.0 version:9.0.0"), std::nullopt);
}

// HTTPS is allowed anywhere; plain http only when the host is exactly localhost, ::1 or an address
// in 127.x.x.x, not a host that merely begins with one of those; other schemes are refused.
TEST(UpdateAddresses, HttpsOrThisMachineOnly) {
    for (const char* ok :
         {"https://zellamo.example/app/download/desktop/latest.json", "http://127.0.0.1:8787/x",
          "http://localhost/x", "http://[::1]:9/x", "http://127.1.2.3/x"})
        EXPECT_TRUE(zl::check_update_url(ok).has_value()) << ok;
    for (const char* bad :
         {"http://zellamo.example/x", "http://127.0.0.1.evil.example/x", "http://10.0.0.1/x",
          "ftp://127.0.0.1/x", "file:///tmp/x", "not a url", "http://localhost.evil.example/x"})
        EXPECT_FALSE(zl::check_update_url(bad).has_value()) << bad;
}

TEST(UpdateKeys, TheBuildSettingFormIsTheWholeTwoLineKeyFile) {
    TempDir dir;
    sh("minisign -G -W -p " + quote((dir.path / "k.pub").string()) + " -s " +
       quote((dir.path / "k.key").string()));
    std::string form = base64(slurp(dir.path / "k.pub"));
    // 152 base64 characters encode 112 to 114 bytes, which pins the two-line key file to that
    // length.
    EXPECT_EQ(form.size(), 152u);
    EXPECT_TRUE(zl::parse_public_key(form).has_value());
    // The bare key line alone, or a broken encoding, is not a key.
    std::string file = slurp(dir.path / "k.pub");
    // Dropping the first line leaves only the key line, which is refused; cutting one character
    // from form breaks the encoding.
    EXPECT_FALSE(zl::parse_public_key(base64(file.substr(file.find('\n') + 1))).has_value());
    EXPECT_FALSE(zl::parse_public_key(form.substr(0, 151)).has_value());
    EXPECT_FALSE(zl::parse_public_key("").has_value());
}

} // namespace
