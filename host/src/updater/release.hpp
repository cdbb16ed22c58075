#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "updater/config.hpp"
#include "updater/version.hpp"

namespace sorvani::updater {

// A release document read from the feed.
struct Release {
  Version version;
  std::optional<std::string> date;   // pub_date
  std::optional<std::string> notes;  // notes
  nlohmann::json document;           // the whole document, as received
};

// Where a release's package for this platform lives and its minisign signature file, base64.
struct PackageEntry {
  std::string url;
  std::string signature;
};

// Replaces the placeholders {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// plain or percent-encoded, in a feed address.
std::string fill_placeholders(const std::string& endpoint, const Config& config);

// Reads a feed answer; throws UpdateError when it is not a release document.
Release parse_release(std::span<const std::uint8_t> body);

// The package entry for this build: "{target}-{arch}-{installer kind}", else
// "{target}-{arch}", else the document's top-level url and signature when it has no
// `platforms`. Throws UpdateError when the platform or a field is missing.
PackageEntry select_package(const nlohmann::json& document, const Config& config);

}  // namespace sorvani::updater
