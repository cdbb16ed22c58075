/*
 * Turns a feed's answer into a Release and picks the package entry for this build.
 * fill_placeholders builds each feed address from the config before the request. parse_release
 * checks that the body is bounded JSON: an object with a semantic `version` and, if present, an
 * object `platforms`. select_package later reads the kept document for url and signature. Each
 * malformed input throws UpdateError naming the failing field.
 */
#include "updater/release.hpp"

#include <regex>

#include "bridge/bounded_json.hpp"
#include "updater/error.hpp"

namespace sorvani::updater {
namespace {

// A missing or null key answers nullopt; any other non-string value throws, so a number in
// pub_date is refused rather than dropped.
std::optional<std::string> optional_text(const nlohmann::json& document, const char* key) {
  auto it = document.find(key);
  if (it == document.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    throw UpdateError(std::string("the `") + key + "` field of the updater response is not text");
  }
  return it->get<std::string>();
}

// Unlike optional_text, null counts as missing here and throws.
std::string required_text(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) {
    throw UpdateError(std::string("the `") + key + "` field was not set on the updater response");
  }
  return it->get<std::string>();
}

}  // namespace

std::string fill_placeholders(const std::string& endpoint, const Config& config) {
  const std::pair<const char*, const std::string&> values[] = {
      {"current_version", config.current_version},
      {"target", config.target},
      {"arch", config.arch},
      {"bundle_type", config.installer_kind},
  };
  std::string address = endpoint;
  for (const auto& [name, value] : values) {
    // The opening and closing groups match independently, plain or percent-encoded in either hex
    // case. For example, ".../{{target}}/{{arch}}/{{current_version}}" with target "linux", arch
    // "x86_64" and version "1.2.0" becomes ".../linux/x86_64/1.2.0".
    std::regex placeholder(std::string(R"((\{\{|%7[Bb]%7[Bb]))") + name + R"((\}\}|%7[Dd]%7[Dd]))");
    address = std::regex_replace(address, placeholder, value);
  }
  return address;
}

Release parse_release(std::span<const std::uint8_t> body) {
  // The result is either the error text or the parsed JSON.
  auto parsed = bridge::parse_bounded_json(
      std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  if (auto* error = std::get_if<std::string>(&parsed)) {
    throw UpdateError("the updater response is " + *error);
  }
  nlohmann::json document = std::move(std::get<nlohmann::json>(parsed));
  if (!document.is_object()) throw UpdateError("the updater response is not a JSON object");
  auto version_field = document.find("version");
  if (version_field == document.end() || !version_field->is_string()) {
    throw UpdateError("the `version` field was not set on the updater response");
  }
  std::optional<Version> version = parse_version(version_field->get<std::string>());
  if (!version) {
    throw UpdateError("the `version` field of the updater response is not a semantic version: " +
                      version_field->get<std::string>());
  }
  auto platforms = document.find("platforms");
  // An absent `platforms` is allowed; select_package then reads the top-level url and signature.
  if (platforms != document.end() && !platforms->is_object()) {
    throw UpdateError("the `platforms` field of the updater response is not an object");
  }
  // Designated initializers run in declaration order, so both optional_text reads happen before
  // the document is moved; `.document` must stay last.
  return Release{
      .version = *version,
      .date = optional_text(document, "pub_date"),
      .notes = optional_text(document, "notes"),
      .document = std::move(document),
  };
}

PackageEntry select_package(const nlohmann::json& document, const Config& config) {
  auto platforms = document.find("platforms");
  const nlohmann::json* entry = &document;
  if (platforms != document.end()) {
    // With target "linux", arch "x86_64" and installer kind "deb", "linux-x86_64-deb" is tried
    // first, then "linux-x86_64".
    std::string plain = config.target + "-" + config.arch;
    std::string refined = plain + "-" + config.installer_kind;
    auto found = platforms->find(refined);
    if (found == platforms->end()) found = platforms->find(plain);
    if (found == platforms->end()) {
      throw UpdateError("the updater response has no entry for the platforms `" + refined +
                        "` or `" + plain + "`");
    }
    if (!found->is_object()) {
      throw UpdateError("the platform entry `" + found.key() +
                        "` of the updater response is not an object");
    }
    // Points into the caller's document; required_text copies the strings out, so the pointer is
    // not used after this call.
    entry = &*found;
  }
  return PackageEntry{
      .url = required_text(*entry, "url"),
      .signature = required_text(*entry, "signature"),
  };
}

}  // namespace sorvani::updater
