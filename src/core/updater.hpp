#pragma once
// Self-update: read the release manifest from the update endpoint, offer a newer
// version to the page, and install it only after its minisign signature checks
// out against the public key built into the program. The manifest format is
// described in docs/update-manifest.md.
#include "core/json.hpp"
#include "core/minisign.hpp"
#include "core/result.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The service the host registers; commands reach it through HostServices.
class Updater {
  public:
    virtual ~Updater() = default;
    // The page-facing update record, or null when nothing newer is offered.
    virtual Result<Json> check() = 0;
    // Downloads the update named by `rid` (from check), verifies it and installs it.
    virtual Result<void> download_and_install(std::int64_t rid) = 0;
};

// A dotted numeric version with an optional pre-release tag ("1.2.0-beta.1").
struct Version {
    std::vector<std::uint64_t> numbers;
    std::string pre_release; // empty for a release; a release ranks above its pre-releases
};
std::optional<Version> parse_version(std::string_view text);
std::strong_ordering compare_versions(const Version& a, const Version& b);

// The version a signature was made for: the "version:<v>" word of its trusted comment.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Update addresses must be HTTPS; plain HTTP is allowed only to this machine.
Result<void> check_update_url(std::string_view url);

struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;       // the download for our platform
    std::string signature; // text of its .minisig file
};
// Parses the manifest for one platform ("linux-x86_64"). A release that carries no
// entry for the platform answers std::nullopt: for us there is nothing to install.
Result<std::optional<UpdateOffer>> parse_manifest(std::string_view body, std::string_view platform);

// The checks that can be made before downloading a byte: a valid key, a trusted
// comment really signed by it, and a signed version equal to the offer and newer
// than the running one. Answers the parsed signature for the final digest check.
Result<MinisignSignature> check_offer_signature(const MinisignKey& key, const UpdateOffer& offer,
                                                std::string_view current_version);

struct UpdaterConfig {
    std::string endpoint;        // address of the manifest (latest.json)
    std::string public_key;      // the 152-character base64 form of the minisign key
    std::string current_version; // the running version
    std::string platform;        // the manifest key of this build ("linux-x86_64")
    std::filesystem::path download_dir;
    // Puts a verified file in place of the installed program.
    std::function<Result<void>(const std::filesystem::path& verified_file)> install;
};

// The updater of this program: libcurl for the transfers, libsodium for the checks.
class ManifestUpdater final : public Updater {
  public:
    explicit ManifestUpdater(UpdaterConfig config);
    Result<Json> check() override;
    Result<void> download_and_install(std::int64_t rid) override;

  private:
    UpdaterConfig config_;
    std::map<std::int64_t, UpdateOffer> pending_;
    std::int64_t next_rid_ = 1;
};

// The platform key of this build, e.g. "linux-x86_64" or "windows-x86_64".
std::string update_platform_key();

} // namespace zl
