#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvani::updater {

// A semantic version. Build metadata is kept for display but never takes part in ordering.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::string build;

  std::string to_string() const;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; one leading lower-case "v" is allowed. Leading
// zeros in numbers and empty identifiers are refused.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first, then a pre-release ranks below its release; pre-release
// identifiers compare numeric below alphanumeric, numbers by value, others by ASCII order, and
// a shorter list ranks lower when all shared identifiers are equal.
std::strong_ordering operator<=>(const Version& a, const Version& b);
bool operator==(const Version& a, const Version& b);

}  // namespace sorvani::updater
