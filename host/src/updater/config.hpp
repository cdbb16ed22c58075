#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvani::updater {

// What the updater is built with. The product uses compiled_config(); tests build their own
// (a loopback feed, a key made at test time).
struct Config {
  // Release feed addresses, tried in order. May hold the placeholders {{current_version}},
  // {{target}}, {{arch}} and {{bundle_type}}.
  std::vector<std::string> endpoints;
  // Base64 text of a minisign public-key file.
  std::string public_key;
  std::string current_version;
  // Operating system and processor of this build, as they appear in platform keys.
  std::string target;
  std::string arch;
  // The installer kind this executable was packaged for.
  std::string installer_kind;
  // How a Windows installer runs: "passive" shows progress and asks nothing.
  std::string install_mode;
  // The largest release feed read and the largest package downloaded, in bytes.
  std::uint64_t max_feed_size = 0;
  std::uint64_t max_package_size = 0;
};

Config compiled_config();

}  // namespace sorvani::updater
