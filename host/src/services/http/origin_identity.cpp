#include "services/http/origin_identity.hpp"

#include <algorithm>
#include <utility>

#include "common/ascii.hpp"

namespace sorvani::services::http {

namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return result;
}

}  // namespace

std::string origin_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return {};
  const std::string scheme = lowered(url.substr(0, separator));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = url.substr(separator + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before the host are not part of the origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) return {};
  return scheme + "://" + lowered(authority);
}

void OriginIdentities::adopt(const std::string& origin, OriginIdentity identity) {
  by_origin_.insert_or_assign(origin, std::move(identity));
}

void OriginIdentities::apply(Request& request) const {
  const auto found = by_origin_.find(origin_of(request.url));
  if (found == by_origin_.end()) return;
  const OriginIdentity& identity = found->second;
  const auto named = [](std::string_view name) {
    return [name](const auto& header) { return common::equals_ignoring_case(header.first, name); };
  };
  if (!identity.user_agent.empty()) {
    std::erase_if(request.headers, named("User-Agent"));
    request.headers.emplace_back("User-Agent", identity.user_agent);
  }
  if (identity.cookie.empty()) return;
  auto cookie = std::find_if(request.headers.begin(), request.headers.end(), named("Cookie"));
  if (cookie == request.headers.end()) {
    request.headers.emplace_back("Cookie", identity.cookie);
  } else {
    cookie->second = identity.cookie + "; " + cookie->second;
  }
}

}  // namespace sorvani::services::http
