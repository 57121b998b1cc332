// The embedded asset table against dist/ as it stands, request paths, the
// page globals, MIME types and the content security policy.
#include "core/app_context.hpp"
#include "core/assets.hpp"
#include "core/config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode so the bytes compare exactly; an unreadable file gives an
// empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when any path component starts with a dot, so files inside dot folders are left out as well
// as dot files themselves.
bool hidden(const fs::path& relative) {
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& p) { return p.string().starts_with('.'); });
}

// Ties the embedded table to dist/ in both directions: every regular, non-hidden file must be
// embedded and nothing else may be, keyed as / followed by its generic relative path.
TEST(EmbeddedAssets, HoldEveryFileOfDistDecodingToTheSameBytes) {
    const fs::path dist = fs::path(ZL_SOURCE_DIR) / "dist";
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        const fs::path relative = fs::relative(entry.path(), dist);
        if (entry.is_regular_file() && !hidden(relative))
            on_disk.insert("/" + relative.generic_string());
    }
    std::set<std::string> embedded;
    const auto assets = zl::embedded_assets();
    for (const zl::Asset& asset : assets)
        embedded.insert(std::string(asset.path));
    ASSERT_EQ(embedded, on_disk) << "run bash scripts/build after changing dist/";
    // The table must also be sorted by path in byte order.
    EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end(),
                               [](const auto& a, const auto& b) { return a.path < b.path; }));

    const std::string origin = zl::build_config().service_origin;
    for (const zl::Asset& asset : assets) {
        auto bytes = zl::decompress_asset(asset);
        ASSERT_TRUE(bytes) << asset.path;
        std::string expected = read_bytes(dist / std::string(asset.path).substr(1));
        // index.html is embedded after its page globals were pointed at the build's service
        // origin, so the expected bytes get the same rewrite.
        if (asset.path == "/index.html")
            expected = zl::point_page_globals(expected, origin);
        EXPECT_TRUE(*bytes == expected) << asset.path << " differs from dist/";
        EXPECT_EQ(asset.mime, zl::mime_type_for(asset.path));
        // Compression may grow a file only slightly: the compressed size must stay below the raw
        // size plus 64 bytes.
        EXPECT_LT(asset.compressed_size, asset.size + 64) << asset.path;
    }
}

// A context built from an empty table fails, because the start page is missing.
TEST(EmbeddedAssets, ContextNeedsTheStartPage) {
    auto context = zl::build_app_context(zl::embedded_assets());
    ASSERT_TRUE(context) << context.error();
    EXPECT_NE((*context)->assets.find("/index.html"), nullptr);
    EXPECT_FALSE(zl::build_app_context({}));
}

// Four arbitrary bytes must not decode; decompress_asset has to report an error rather than return
// some output.
TEST(EmbeddedAssets, CorruptDataIsAnErrorNotGarbage) {
    const unsigned char junk[] = {0x12, 0x34, 0x56, 0x78};
    const zl::Asset broken{"/broken.js", "text/javascript", junk, sizeof junk, 10};
    EXPECT_FALSE(zl::decompress_asset(broken));
}

// An empty path, / and a trailing slash all map to an index.html. Percent escapes are decoded,
// including multi-byte UTF-8. A path gets no key if it has . or .. segments (also when encoded), a
// NUL, a malformed or cut-off escape, or no leading slash.
TEST(AssetKeys, MapRequestPathsToTableKeys) {
    struct Case {
        const char* path;
        std::optional<std::string> key;
    };
    for (const Case& c : std::vector<Case>{
             {"/index.html", "/index.html"},
             {"/", "/index.html"},
             {"", "/index.html"},
             {"/check/", "/check/index.html"},
             {"/js/main.js", "/js/main.js"},
             {"/fonts/Tajawal%20Bold.woff2", "/fonts/Tajawal Bold.woff2"},
             {"/img/%D8%B4.png", "/img/\xD8\xB4.png"},
             {"/../etc/passwd", std::nullopt},
             {"/js/%2e%2e/%2e%2e/x", std::nullopt},
             {"/js/./main.js", std::nullopt},
             {"/a%00b", std::nullopt},
             {"/bad%zz", std::nullopt},
             {"/cut%4", std::nullopt},
             {"relative.js", std::nullopt},
         }) {
        EXPECT_EQ(zl::asset_key_for(c.path), c.key) << c.path;
    }
}

// Only string literals assigned to the two globals are rewritten, and whitespace or a newline
// after = is allowed. The API base keeps its /api/v1 path. A plain reference, a value containing <
// and an unterminated string are left as they are.
TEST(PageGlobals, PointAtTheBuildsServiceOrigin) {
    const std::string origin = "https://api.zellamo.example";
    struct Case {
        std::string html;
        std::string expected;
    };
    for (
        const Case& c : std::vector<Case>{
            {R"(<script>window.__ZELLAMO_API_BASE__ = "https://old.example/api/v1"; window.__ZELLAMO_ORIGIN__='https://old.example';</script>)",
             R"(<script>window.__ZELLAMO_API_BASE__ = "https://api.zellamo.example/api/v1"; window.__ZELLAMO_ORIGIN__='https://api.zellamo.example';</script>)"},
            {"window.__ZELLAMO_ORIGIN__=\n  \"\";",
             "window.__ZELLAMO_ORIGIN__=\n  \"https://api.zellamo.example\";"},
            {"if (window.__ZELLAMO_ORIGIN__) go();", "if (window.__ZELLAMO_ORIGIN__) go();"},
            {R"(window.__ZELLAMO_ORIGIN__ = "a<b";)", R"(window.__ZELLAMO_ORIGIN__ = "a<b";)"},
            {R"(window.__ZELLAMO_ORIGIN__ = "unterminated)",
             R"(window.__ZELLAMO_ORIGIN__ = "unterminated)"},
            {"<p>nothing here</p>", "<p>nothing here</p>"},
        }) {
        EXPECT_EQ(zl::point_page_globals(c.html, origin), c.expected) << c.html;
    }
}

TEST(MimeTypes, FollowTheExtension) {
    EXPECT_EQ(zl::mime_type_for("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(zl::mime_type_for("/js/main.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(zl::mime_type_for("/app.css"), "text/css; charset=utf-8");
    EXPECT_EQ(zl::mime_type_for("/manifest.json"), "application/json; charset=utf-8");
    // Extension matching ignores case, as logo.SVG shows.
    EXPECT_EQ(zl::mime_type_for("/img/logo.SVG"), "image/svg+xml");
    EXPECT_EQ(zl::mime_type_for("/fonts/Tajawal.woff2"), "font/woff2");
    EXPECT_EQ(zl::mime_type_for("/img/a.png"), "image/png");
    EXPECT_EQ(zl::mime_type_for("/LICENSE"), "application/octet-stream");
    // Only the last component's extension counts: .js on a folder name gives the fallback type.
    EXPECT_EQ(zl::mime_type_for("/dir.js/file"), "application/octet-stream");
}

// Returns one directive's value from a policy written as name value; name value, matching the name
// only at the start or right after "; ". The required space after the name keeps style-src from
// matching style-src-attr. Example: for "a x; b y" and b, start is 5, end is npos, and the result
// is y.
std::string directive(const std::string& policy, const std::string& name) {
    auto start = policy.find(name + " ");
    if (start == std::string::npos || (start != 0 && policy.compare(start - 2, 2, "; ") != 0))
        return "";
    auto end = policy.find(';', start);
    return policy.substr(start + name.size() + 1, end == std::string::npos
                                                      ? std::string::npos
                                                      : end - start - name.size() - 1);
}

TEST(ContentSecurityPolicy, ListsEachDirectiveForTheServiceOrigin) {
    zl::AppConfig config = zl::build_config();
    config.service_origin = "https://zellamo.example";
    const std::string policy = zl::content_security_policy(config);
    EXPECT_EQ(directive(policy, "default-src"), "'self' zellamo: https://zellamo.example");
    EXPECT_EQ(directive(policy, "script-src"), "'self' 'unsafe-inline'");
    EXPECT_EQ(directive(policy, "style-src"), "'self' 'unsafe-inline'");
    EXPECT_EQ(directive(policy, "style-src-attr"), "'unsafe-inline'");
    EXPECT_EQ(directive(policy, "img-src"), "'self' data: blob: https://zellamo.example https:");
    EXPECT_EQ(directive(policy, "font-src"), "'self' data:");
    EXPECT_EQ(directive(policy, "connect-src"),
              "'self' https://zellamo.example https://*.zellamo.example https://github.com "
              "https://objects.githubusercontent.com");
    EXPECT_EQ(directive(policy, "media-src"), "'self' blob: data:");
    EXPECT_EQ(directive(policy, "frame-src"),
              "'self' blob: https://zellamo.example https://*.zellamo.example https:");
    // Nine directives are checked above; exactly eight semicolons means there are no others and no
    // trailing separator.
    EXPECT_EQ(std::count(policy.begin(), policy.end(), ';'), 8);
}

// With the default build configuration, the policy contains no wildcard subdomain entry at all.
// The same origin gives the update manifest address, and the start page comes from the app's own
// scheme.
TEST(ContentSecurityPolicy, LoopbackStandInHasNoSubdomains) {
    const zl::AppConfig config = zl::build_config();
    const std::string policy = zl::content_security_policy(config);
    EXPECT_EQ(directive(policy, "default-src"), "'self' zellamo: " + config.service_origin);
    EXPECT_EQ(policy.find("*."), std::string::npos) << policy;
    EXPECT_EQ(zl::update_endpoint(config),
              config.service_origin + "/app/download/desktop/latest.json");
    EXPECT_EQ(zl::start_url(config), "zellamo://app/index.html");
}

} // namespace
