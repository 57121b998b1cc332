/*
 * Parses minisign public keys and prehashed signatures and checks them with libsodium, and hashes
 * files with BLAKE2b-512. Keys and signatures are read with decode_base64 and split_lines, then
 * cut into fixed fields by copy_into once their exact lengths are checked. Verification runs in
 * two steps: verify_trusted_comment, then verify_digest against a digest from blake2b_file or a
 * Blake2bStream. Each public function that calls libsodium goes through ensure_sodium first.
 */
#include "core/minisign.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace zl {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Strict base64 (standard alphabet, padded); answers the bytes or nothing.
Result<std::vector<unsigned char>> decode_base64(std::string_view text) {
    // Three bytes per four characters, plus slack. For example, 56 characters leave room for 45
    // bytes, where at most 42 decode.
    std::vector<unsigned char> out(text.size() * 3 / 4 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    // With no ignore set, any blank or stray character fails. The end check also refuses text that
    // decoded only in part.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return fail("base64");
    out.resize(len);
    return out;
}

// Strips a trailing carriage return from each line and drops trailing blank lines, so a file that
// ends in newlines gives the same count. A blank line in the middle stays and changes the count.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Copies exactly N bytes. Each caller checks the decoded length first, so the source always holds
// them.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& to, const unsigned char* from) {
    std::copy(from, from + N, to.begin());
}

} // namespace

void ensure_sodium() {
    static std::once_flag once;
    // Without a working random source libsodium is not safe to use at all.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            std::abort();
    });
}

Result<MinisignKey> parse_public_key(std::string_view base64_form) {
    const std::string bad = "مفتاح التوقيع المضبوط في البرنامج مش صالح";
    auto file = decode_base64(base64_form);
    if (!file)
        return fail(bad);
    auto lines =
        split_lines(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
        return fail(bad);
    auto raw = decode_base64(lines[1]);
    // The 42 bytes are the two-letter tag, the 8-byte key id and the 32-byte key, hence the
    // offsets 2 and 10.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return fail(bad);
    MinisignKey key;
    copy_into(key.key_id, raw->data() + 2);
    copy_into(key.public_key, raw->data() + 10);
    return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
    const std::string bad = "ملف توقيع التحديث مش صالح";
    auto lines = split_lines(text);
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix))
        return fail(bad);
    auto raw = decode_base64(lines[1]);
    // The 74 bytes are the two-letter tag, the 8-byte key id and the 64-byte signature.
    if (!raw || raw->size() != 74)
        return fail(bad);
    // Any tag other than "ED" gets this message.
    if ((*raw)[0] != 'E' || (*raw)[1] != 'D')
        return fail("توقيع التحديث بصيغة قديمة مش مقبولة");
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64)
        return fail(bad);
    MinisignSignature sig;
    copy_into(sig.key_id, raw->data() + 2);
    copy_into(sig.signature, raw->data() + 10);
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    copy_into(sig.global_signature, global->data());
    return sig;
}

Result<void> verify_trusted_comment(const MinisignKey& key, const MinisignSignature& sig) {
    ensure_sodium();
    // The key id is compared before any cryptography, so a signature from another key gets its own
    // message.
    if (sig.key_id != key.key_id)
        return fail("التحديث متوقع بمفتاح غير مفتاحنا");
    // The signed text is the 64 signature bytes followed by the trusted comment text, in that
    // order.
    std::vector<unsigned char> signed_part(sig.signature.begin(), sig.signature.end());
    signed_part.insert(signed_part.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), signed_part.data(),
                                    signed_part.size(), key.public_key.data()) != 0)
        return fail("التعليق الموثّق في توقيع التحديث اتغيّر");
    return {};
}

Result<void> verify_digest(const MinisignKey& key, const MinisignSignature& sig,
                           const Blake2b512& digest) {
    // The comment is checked first, so a changed comment is reported even when the digest would
    // match.
    if (auto ok = verify_trusted_comment(key, sig); !ok)
        return ok;
    if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                    key.public_key.data()) != 0)
        return fail("توقيع ملف التحديث مش مطابق");
    return {};
}

Blake2bStream::Blake2bStream() {
    ensure_sodium();
    crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void Blake2bStream::update(const void* data, std::size_t size) {
    crypto_generichash_update(&state_, static_cast<const unsigned char*>(data), size);
}

Blake2b512 Blake2bStream::finish() {
    Blake2b512 out{};
    crypto_generichash_final(&state_, out.data(), out.size());
    return out;
}

Result<Blake2b512> blake2b_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("تعذر قراءة ملف التحديث");
    Blake2bStream hash;
    std::array<char, 64 * 1024> buf{};
    // The last read comes up short and sets eof and fail, but gcount still counts the bytes it
    // got, so they are hashed before the loop ends. An empty file hashes zero bytes.
    while (in) {
        in.read(buf.data(), buf.size());
        hash.update(buf.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Only bad() means a read error; the fail bit alone just marks the end of the file.
    if (in.bad())
        return fail("تعذر قراءة ملف التحديث");
    return hash.finish();
}

} // namespace zl
