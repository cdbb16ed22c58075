#include "permissions/url_pattern.hpp"

#include <optional>

#include "common/ascii.hpp"

namespace sorvani::permissions {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The scheme that begins `url` (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) before a colon).
std::optional<std::string_view> scheme_of(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  for (char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return url.substr(0, colon);
}

bool names_a_host(std::string_view after_scheme) {
  if (!after_scheme.starts_with("//")) return false;
  std::size_t end = after_scheme.find_first_of("/?#", 2);
  if (end == std::string_view::npos) end = after_scheme.size();
  return end > 2;
}

}  // namespace

bool url_matches(std::string_view pattern, std::string_view url) {
  constexpr std::string_view kAnyWithHost = "://*";
  constexpr std::string_view kAny = ":*";
  bool with_host = pattern.ends_with(kAnyWithHost);
  if (!with_host && !pattern.ends_with(kAny)) return pattern == url;

  std::string_view wanted =
      pattern.substr(0, pattern.size() - (with_host ? kAnyWithHost : kAny).size());
  std::optional<std::string_view> scheme = scheme_of(url);
  if (!scheme || !common::equals_ignoring_case(*scheme, wanted)) return false;
  return !with_host || names_a_host(url.substr(scheme->size() + 1));
}

}  // namespace sorvani::permissions
