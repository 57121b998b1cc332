#pragma once
// Minisign signatures, checked with libsodium. Only the prehashed form ("ED":
// Ed25519 over the BLAKE2b-512 digest of the file) is accepted; the legacy
// whole-file form is refused so that one path is the only path.
//
// Public key, as configured at build time: the base64 of the two-line key file
//   untrusted comment: minisign public key <KEYID>
//   <base64 of "Ed" | key id (8) | Ed25519 public key (32)>
// Signature file (four lines):
//   untrusted comment: <free text>
//   <base64 of "ED" | key id (8) | Ed25519 signature of the digest (64)>
//   trusted comment: <text>
//   <base64 of Ed25519 signature of (line 2 signature bytes | trusted text)>
#include "core/result.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zl {

using KeyId = std::array<unsigned char, 8>;
using Blake2b512 = std::array<unsigned char, 64>;

struct MinisignKey {
    KeyId key_id{};
    std::array<unsigned char, 32> public_key{};
};

struct MinisignSignature {
    KeyId key_id{};
    std::array<unsigned char, 64> signature{};        // over the file's digest
    std::string trusted_comment;                      // without the "trusted comment: " prefix
    std::array<unsigned char, 64> global_signature{}; // over signature | trusted comment
};

// Initialises libsodium once; every function here calls it itself.
void ensure_sodium();

// The build-setting form: base64 of the whole two-line key file (152 characters).
Result<MinisignKey> parse_public_key(std::string_view base64_form);
// The text of a .minisig file.
Result<MinisignSignature> parse_signature(std::string_view text);

// True when the key made the signature's trusted comment. Checking this before
// the file lets the caller trust the comment (and refuse an update) early.
Result<void> verify_trusted_comment(const MinisignKey& key, const MinisignSignature& sig);
// Full check: key id, the trusted comment and the file digest.
Result<void> verify_digest(const MinisignKey& key, const MinisignSignature& sig,
                           const Blake2b512& digest);

// Streams a file through BLAKE2b-512.
Result<Blake2b512> blake2b_file(const std::filesystem::path& file);

// Incremental BLAKE2b-512 for data that arrives in pieces (a download).
class Blake2bStream {
  public:
    Blake2bStream();
    void update(const void* data, std::size_t size);
    Blake2b512 finish();

  private:
    crypto_generichash_state state_{};
};

} // namespace zl
