/*
 * Runs the self-updater. A check fetches the manifest with libcurl, takes this platform's entry
 * and, when it is newer, keeps it in pending_ under a fresh request id the page can claim later.
 * download_and_install first re-checks that offer's address and signature, then streams the file
 * to a newly created name while hashing it, checks the digest against the signature and hands the
 * file to the configured installer. Versions compare by their dotted numbers and then by
 * pre-release tags. Every transfer goes through one curl setup that limits protocols, redirects
 * and size.
 */
#include "core/updater.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

namespace zl {
namespace {

namespace fs = std::filesystem;

// Size caps: 1 << 20 bytes (1 MiB) for the manifest and 1 << 30 bytes (1 GiB) for a download; the
// write callbacks refuse data beyond them, which aborts the transfer.
constexpr std::size_t max_manifest_bytes = 1 << 20;
constexpr curl_off_t max_download_bytes = curl_off_t{1} << 30;

// True only for a non-empty run of ASCII digits, so a sign, a space or an empty string fails.
bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Keeps empty pieces, so "a..b" gives "a", "" and "b", and an empty input gives one empty piece;
// the views point into the caller's storage.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

// Pre-release identifiers rank numerically when both are numbers, else as text;
// numbers rank below text, and a shorter list below a longer one with its prefix.
std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
    // An empty tag is a release, which ranks above any pre-release of the same numbers, so ""
    // against "beta" is greater.
    if (a.empty() && b.empty())
        return std::strong_ordering::equal;
    if (a.empty())
        return std::strong_ordering::greater;
    if (b.empty())
        return std::strong_ordering::less;
    auto pa = split(a, '.'), pb = split(b, '.');
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        bool na = all_digits(pa[i]), nb = all_digits(pb[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        // Comparing length first and text second orders digit strings without converting them to
        // integers, so "9" ranks below "10".
        if (na && nb)
            c = pa[i].size() != pb[i].size() ? pa[i].size() <=> pb[i].size() : pa[i] <=> pb[i];
        else if (na != nb)
            c = na ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            c = pa[i] <=> pb[i];
        if (c != 0)
            return c;
    }
    // When every shared identifier is equal, the longer list ranks higher: "alpha" is below
    // "alpha.1".
    return pa.size() <=> pb.size();
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]")
        return true;
    auto parts = split(host, '.');
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (auto p : parts) {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        if (!all_digits(p) || ec != std::errc() || end != p.data() + p.size() || v > 255)
            return false;
    }
    return true;
}

// curl_global_init has to run before other libcurl use; call_once runs it a single time even when
// the first callers are on several threads.
void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A transfer restricted to the protocols an update may use: HTTPS everywhere,
// plain HTTP only when the address itself is on this machine; redirects may only
// lead to HTTPS.
Result<CurlPtr> open_transfer(const std::string& url) {
    // The address is checked again here, so every transfer is bound by the same HTTPS rule
    // whichever caller opened it.
    if (auto ok = check_update_url(url); !ok)
        return std::unexpected(ok.error());
    ensure_curl();
    CurlPtr curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return fail("تعذر بدء الاتصال بخادم التحديثات");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only the scheme of the checked URL is enabled, and "http" can get this far only with a
    // loopback host.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, url.starts_with("http:") ? "http" : "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Keeps libcurl from using signals for its timeouts, which it needs when transfers run on
    // threads other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // A transfer that stays below 512 bytes per second for 30 seconds is aborted; downloads get no
    // overall time limit.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 512L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Zellamo-Desktop-Updater");
    return curl;
}

// Turns both transport failures and any HTTP status other than 200 into an error that starts with
// `what`. The error buffer lives in this frame, so it is attached only for the duration of the
// call.
Result<void> perform(CURL* c, std::string_view what) {
    std::array<char, CURL_ERROR_SIZE> err{};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err.data());
    CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK)
        return fail(std::string(what) + ": " + (err[0] ? err.data() : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return fail(std::string(what) + ": HTTP " + std::to_string(status));
    return {};
}

Result<std::string> fetch_manifest(const std::string& url) {
    auto curl = open_transfer(url);
    if (!curl)
        return std::unexpected(curl.error());
    std::string body;
    bool too_big = false;
    struct Sink {
        std::string* body;
        bool* too_big;
    } sink{&body, &too_big};
    // The unary + turns the captureless lambda into a plain function pointer, the form the
    // variadic setopt needs. Returning 0 tells libcurl the write failed, which stops the transfer.
    auto write = +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        if (s->body->size() + n > max_manifest_bytes) {
            *s->too_big = true;
            return 0;
        }
        s->body->append(data, n);
        return n;
    };
    curl_easy_setopt(curl->get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl->get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl->get(), CURLOPT_TIMEOUT, 60L);
    auto done = perform(curl->get(), "تعذر الوصول لخادم التحديثات");
    // too_big is checked before done because the refused write also makes perform fail with a
    // generic write error, and this message is clearer.
    if (too_big)
        return fail("رد خادم التحديثات كبير بشكل غير طبيعي");
    if (!done)
        return std::unexpected(done.error());
    return body;
}

// Downloads into `file` while hashing; a short or failed transfer is an error.
Result<Blake2b512> download_to(const std::string& url, std::FILE* file) {
    auto curl = open_transfer(url);
    if (!curl)
        return std::unexpected(curl.error());
    struct Sink {
        std::FILE* file;
        Blake2bStream hash;
        curl_off_t written = 0;
    } sink{file, {}, 0};
    auto write = +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        // Counts bytes itself as well as setting MAXFILESIZE, since a server need not announce the
        // size.
        if (s->written + static_cast<curl_off_t>(n) > max_download_bytes)
            return 0;
        // A short write to disk aborts the transfer too; only bytes actually written are hashed,
        // so the digest matches the file.
        if (std::fwrite(data, 1, n, s->file) != n)
            return 0;
        s->hash.update(data, n);
        s->written += static_cast<curl_off_t>(n);
        return n;
    };
    curl_easy_setopt(curl->get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl->get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl->get(), CURLOPT_MAXFILESIZE_LARGE, max_download_bytes);
    if (auto done = perform(curl->get(), "تعذر تنزيل التحديث"); !done)
        return std::unexpected(done.error());
    // Flushing here lets a late disk error fail the download before a digest is returned.
    if (std::fflush(file) != 0)
        return fail("تعذر حفظ ملف التحديث");
    return sink.hash.finish();
}

// Eight random bytes give 16 hex characters; sodium_bin2hex writes a terminating NUL into the one
// extra byte, which pop_back then removes.
std::string random_suffix() {
    std::array<unsigned char, 8> bytes{};
    ensure_sodium();
    randombytes_buf(bytes.data(), bytes.size());
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

// A missing or null member is an error only when it is required, and otherwise reads as an empty
// string; a present value that is not a string is always an error.
Result<std::string> text_member(const Json& obj, const char* name, bool required) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) {
        if (required)
            return fail(std::string("الحقل ") + name + " ناقص");
        return std::string();
    }
    if (!it->is_string())
        return fail(std::string("الحقل ") + name + " لازم يكون نص");
    return it->get<std::string>();
}

} // namespace

// Drops build metadata after '+', then takes the pre-release after the first '-', then requires
// each dot-separated part to be 1 to 18 digits. "1.2.0-beta.1+abc" gives {1,2,0} and "beta.1", and
// an empty text fails. Eighteen digits always fit in uint64_t, so from_chars cannot overflow.
std::optional<Version> parse_version(std::string_view text) {
    if (auto plus = text.find('+'); plus != std::string_view::npos)
        text = text.substr(0, plus);
    Version v;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre_release = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
        // A trailing '-' with nothing after it is refused, as is an empty identifier such as the
        // middle one in "1.0-a..b".
        if (v.pre_release.empty())
            return std::nullopt;
        for (auto id : split(v.pre_release, '.'))
            if (id.empty() ||
                id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string_view::npos)
                return std::nullopt;
    }
    for (auto part : split(text, '.')) {
        std::uint64_t n = 0;
        if (!all_digits(part) || part.size() > 18)
            return std::nullopt;
        std::from_chars(part.data(), part.data() + part.size(), n);
        v.numbers.push_back(n);
    }
    return v;
}

// Missing numbers count as zero, so "1.2" equals "1.2.0"; only then does the tag decide, so
// "1.2.0-rc.1" ranks below "1.2".
std::strong_ordering compare_versions(const Version& a, const Version& b) {
    auto n = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = i < a.numbers.size() ? a.numbers[i] : 0;
        auto y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y)
            return x <=> y;
    }
    return compare_pre_release(a.pre_release, b.pre_release);
}

// Scans space-separated words and strips the 8 characters of "version:", so "file:x version:2.0.0"
// gives "2.0.0"; no such word answers nullopt.
std::optional<std::string> signed_version(std::string_view trusted_comment) {
    std::optional<std::string> found;
    for (auto word : split(trusted_comment, ' ')) {
        if (!word.starts_with("version:"))
            continue;
        if (found)
            return std::nullopt; // two versions: ambiguous, trust neither
        found = std::string(word.substr(8));
    }
    return found;
}

// Reads scheme and host with libcurl's own URL parser, the same reading the transfer will use; an
// address that does not parse or has no host fails.
Result<void> check_update_url(std::string_view url) {
    ensure_curl();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    const std::string bad = "عنوان التحديث مش صالح";
    if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return fail(bad);
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u.get(), CURLUPART_HOST, &host, 0);
    // curl_url_get may leave a pointer null when the part is absent; both are copied before being
    // freed.
    std::string s = scheme ? scheme : "", h = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (h.empty())
        return fail(bad);
    if (s == "https")
        return {};
    if (s == "http" && is_loopback_host(h))
        return {};
    return fail("عنوان التحديث لازم يكون HTTPS");
}

// Requires an object with a string version that parses, optional string notes and date, and a
// platforms object. A missing platform entry is an empty offer, not an error; a present one needs
// string url and signature, and the url must pass check_update_url.
Result<std::optional<UpdateOffer>> parse_manifest(std::string_view body,
                                                  std::string_view platform) {
    const std::string bad = "رد خادم التحديثات غير صالح";
    // Parses with exceptions turned off, so invalid JSON yields a discarded value instead of
    // throwing.
    Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(bad);
    UpdateOffer offer;
    auto version = text_member(doc, "version", true);
    if (!version)
        return fail(bad + ": " + version.error());
    if (!parse_version(*version))
        return fail(bad + ": رقم الإصدار " + *version);
    offer.version = *version;
    auto notes = text_member(doc, "notes", false);
    auto date = text_member(doc, "date", false);
    if (!notes)
        return fail(bad + ": " + notes.error());
    if (!date)
        return fail(bad + ": " + date.error());
    offer.notes = *notes;
    offer.date = *date;
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return fail(bad + ": الحقل platforms ناقص");
    auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end())
        return std::optional<UpdateOffer>();
    if (!entry->is_object())
        return fail(bad + ": " + std::string(platform));
    auto url = text_member(*entry, "url", true);
    auto signature = text_member(*entry, "signature", true);
    if (!url)
        return fail(bad + ": " + url.error());
    if (!signature)
        return fail(bad + ": " + signature.error());
    if (auto ok = check_update_url(*url); !ok)
        return fail(bad + ": " + ok.error());
    offer.url = *url;
    offer.signature = *signature;
    return std::optional<UpdateOffer>(std::move(offer));
}

// The trusted comment is verified with the key before its version word is believed. That version
// must equal the manifest's text exactly, so "1.2" and "1.2.0" differ here although they compare
// equal as versions.
Result<MinisignSignature> check_offer_signature(const MinisignKey& key, const UpdateOffer& offer,
                                                std::string_view current_version) {
    auto sig = parse_signature(offer.signature);
    if (!sig)
        return sig;
    if (auto ok = verify_trusted_comment(key, *sig); !ok)
        return std::unexpected(ok.error());
    auto signed_as = signed_version(sig->trusted_comment);
    if (!signed_as)
        return fail("توقيع التحديث مش بيحدد رقم الإصدار");
    if (*signed_as != offer.version)
        return fail("رقم الإصدار في توقيع التحديث (" + *signed_as + ") مش مطابق للتحديث المعروض");
    auto v = parse_version(*signed_as);
    auto current = parse_version(current_version);
    // A signed or current version that does not parse is refused like an older one, so offering
    // the running release again fails.
    if (!v || !current || compare_versions(*v, *current) <= 0)
        return fail("التحديث ده مش أحدث من الإصدار الحالي " + std::string(current_version));
    return sig;
}

ManifestUpdater::ManifestUpdater(UpdaterConfig config) : config_(std::move(config)) {}

// When there is no entry for this platform or the version is not newer, the result is null and
// pending_ is left as it was.
Result<Json> ManifestUpdater::check() {
    auto body = fetch_manifest(config_.endpoint);
    if (!body)
        return std::unexpected(body.error());
    auto offer = parse_manifest(*body, config_.platform);
    if (!offer)
        return std::unexpected(offer.error());
    auto current = parse_version(config_.current_version);
    // parse_manifest has already required the offer's version to parse, so this dereference always
    // has a value.
    if (!*offer || !current || compare_versions(*parse_version((*offer)->version), *current) <= 0)
        return Json(nullptr);
    // Only the latest offer stays claimable: a new check replaces the page's banner.
    pending_.clear();
    // Ids only grow within one updater, so an id from an earlier check never names a later offer.
    auto rid = next_rid_++;
    pending_[rid] = **offer;
    const auto& o = pending_[rid];
    return Json{{"available", true}, {"version", o.version},
                {"body", o.notes},   {"currentVersion", config_.current_version},
                {"date", o.date},    {"rid", rid}};
}

Result<void> ManifestUpdater::download_and_install(std::int64_t rid) {
    auto it = pending_.find(rid);
    if (it == pending_.end())
        return fail("التحديث ده مش متاح دلوقتي، اعمل تحقق من التحديثات تاني");
    // Copied so that it stays valid when the entry is erased from pending_ at the end.
    const UpdateOffer offer = it->second;
    // Every check that needs no download runs first, so a bad address, key or signature costs no
    // transfer.
    if (auto ok = check_update_url(offer.url); !ok)
        return ok;
    auto key = parse_public_key(config_.public_key);
    if (!key)
        return std::unexpected(key.error());
    auto sig = check_offer_signature(*key, offer, config_.current_version);
    if (!sig)
        return std::unexpected(sig.error());

    std::error_code ec;
    // A failure here is ignored; a missing directory shows up as the fopen failure below.
    fs::create_directories(config_.download_dir, ec);
    const fs::path file = config_.download_dir / ("zellamo-update-" + random_suffix());
    // "x": never write through a name somebody else created first.
    std::FILE* out = std::fopen(file.c_str(), "wbx");
    if (!out)
        return fail("تعذر حفظ ملف التحديث: " + std::string(std::strerror(errno)));
    auto digest = download_to(offer.url, out);
    std::fclose(out);
    // Each failure after the file exists deletes it, and ignores any error from the removal
    // through ec.
    auto discard = [&](const std::string& why) {
        fs::remove(file, ec);
        return fail(why);
    };
    if (!digest)
        return discard(digest.error());
    if (auto ok = verify_digest(*key, *sig, *digest); !ok)
        return discard(ok.error() + "، واتمسح الملف اللي اتنزل");
    // Without an installer the verified file is still deleted and the offer stays pending.
    if (!config_.install)
        return discard("تثبيت التحديثات مش متاح على الجهاز ده");
    auto installed = config_.install(file);
    // The file is removed whether or not the install succeeded; on failure the offer stays in
    // pending_, so the same rid can be tried again.
    fs::remove(file, ec);
    if (!installed)
        return installed;
    pending_.erase(rid);
    return {};
}

// Builds "<os>-<arch>" from compile-time macros to match the platforms keys of the manifest: a
// 64-bit ARM macOS build gives "macos-aarch64", and an architecture not listed gives
// "<os>-unknown".
std::string update_platform_key() {
#if defined(_WIN32)
    std::string os = "windows";
#elif defined(__APPLE__)
    std::string os = "macos";
#else
    std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return os + "-i686";
#else
    return os + "-unknown";
#endif
}

} // namespace zl
