#include "updater/config.hpp"

#include "identity.hpp"

namespace sorvani::updater {
namespace {

// The release feed: latest.json in the download area of the latest release.
constexpr const char* kEndpoint =
    "https://github.com/velmor/tayora-desktop/releases/latest/download/latest.json";

// Release-signing public key: base64 of the minisign public-key file, key id C7442F59C6F823F1.
constexpr const char* kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzc0NDJGNTlDNkY4MjNGMQpSV1R4SS9qR1dTOUV4"
    "empFU1FpWXdweXNuaHorcEJWSXBZNWNDbDh2MHMxcUxYdTQrRFVnZmVkYQo=";

constexpr const char* kInstallMode = "passive";
constexpr std::uint64_t kMaxFeedSize = std::uint64_t{1} << 20;
// Far above the size of a release package, far below what a machine cannot store.
constexpr std::uint64_t kMaxPackageSize = std::uint64_t{512} << 20;

#ifdef _WIN32
constexpr const char* kTarget = "windows";
constexpr const char* kInstallerKind = "nsis";
#else
constexpr const char* kTarget = "linux";
constexpr const char* kInstallerKind = "deb";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArch = "x86_64";
#else
#error "the updater knows release packages for x86-64 only"
#endif

}  // namespace

Config compiled_config() {
  return Config{
      .endpoints = {kEndpoint},
      .public_key = kPublicKey,
      .current_version = kVersion,
      .target = kTarget,
      .arch = kArch,
      .installer_kind = kInstallerKind,
      .install_mode = kInstallMode,
      .max_feed_size = kMaxFeedSize,
      .max_package_size = kMaxPackageSize,
  };
}

}  // namespace sorvani::updater
