/*
 * Parses, prints and orders semantic versions. parse_version peels the text from the right: one
 * optional leading v, then build metadata after the first '+', then pre-release identifiers after
 * the first '-' of what remains, leaving three dot-separated numbers. The anonymous helpers check
 * numbers and identifiers. operator<=> ranks by the numeric core, then by pre-release identifiers
 * through compare_identifier. operator== is defined through it, so build metadata never affects
 * equality.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <charconv>

namespace sorvani::updater {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> number(std::string_view text) {
  // Refuses empty text, non-digits and a leading zero on more than one digit: "0" passes and "01"
  // does not, so each number has one spelling.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports an out-of-range error for values past the uint64 maximum, such as the
  // twenty-digit "99999999999999999999", and that becomes nullopt rather than a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // The remainder after the last separator is always pushed. So "a..b" yields "a", "", "b", and an
  // empty text yields one empty part, which callers see and refuse.
  parts.push_back(text.substr(start));
  return parts;
}

// Dot-separated identifiers of letters, digits and hyphens; none empty.
std::optional<std::vector<std::string_view>> identifiers(std::string_view text) {
  std::vector<std::string_view> parts = split(text, '.');
  for (std::string_view part : parts) {
    // An empty part fails here, whether it comes from "", "a..b" or a trailing dot. So "1.0.0+"
    // and "1.0.0-" are refused.
    if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char)) {
      return std::nullopt;
    }
  }
  return parts;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Numeric identifiers carry no leading zeros, so the longer one is the larger.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // Digit strings of equal length compare in the same order character by character as by value,
    // so no conversion is needed and identifiers too long for uint64 still compare.
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below an alphanumeric one: "1" is below "alpha".
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  Version version;
  // Build metadata is cut off first because it may itself hold '-', as in "1.0.0+exp-sha".
  // Searching for '-' before this would take that part for a pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!identifiers(build)) return std::nullopt;
    version.build = build;
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1));
    if (!pre) return std::nullopt;
    for (std::string_view id : *pre) {
      // Leading zeros are refused only for numeric pre-release identifiers; alphanumeric ones such
      // as "0a" keep them, and so do build identifiers.
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      version.pre_release.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  std::vector<std::string_view> core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]);
  auto minor = number(core[1]);
  auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    text += (i == 0 ? "-" : ".") + pre_release[i];
  }
  if (!build.empty()) text += "+" + build;
  return text;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // When either side has no pre-release, the two emptiness flags are compared. A release (true)
  // ranks above a pre-release (false), so 1.0.0 > 1.0.0-rc.1, and two releases compare equal.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list ranks higher, so 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

// Equality follows the ordering, so "1.0.0+a" and "1.0.0+b" are equal although their build strings
// differ.
bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace sorvani::updater
