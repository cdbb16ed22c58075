#pragma once

#include <map>
#include <string>
#include <string_view>

#include "services/http/request.hpp"

namespace sorvani::services::http {

// What a browser that passed a site's check showed the site: its cookies for the site's origin,
// as one Cookie header value, and its User-Agent.
struct OriginIdentity {
  std::string cookie;
  std::string user_agent;
};

// The origin of an http or https URL, "scheme://host[:port]" as written (scheme and host
// lower-cased); empty for anything else.
std::string origin_of(std::string_view url);

// The identities adopted for origins this run. Requests to such an origin go out with its
// User-Agent in place of the caller's and its cookies before any the caller gave. Used on the
// main thread only, where requests are built.
class OriginIdentities {
 public:
  void adopt(const std::string& origin, OriginIdentity identity);
  void apply(Request& request) const;

 private:
  std::map<std::string, OriginIdentity, std::less<>> by_origin_;
};

}  // namespace sorvani::services::http
