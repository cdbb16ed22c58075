#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/args.hpp"

namespace sorvani::services::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Redirects followed when the caller sets no limit.
inline constexpr long kDefaultMaxRedirections = 10;

// One request as the page describes it to `http.fetch`.
struct Request {
  std::string method;
  std::string url;
  HeaderList headers;
  // The bytes to send; empty for none.
  std::string body;
  // 0 answers a redirect itself instead of following it.
  long max_redirections = kDefaultMaxRedirections;
  std::optional<long> connect_timeout_ms;
};

// Reads `http.fetch`'s arguments {method, url, headers, body (base64 or null), maxRedirections,
// connectTimeout}. Throws bridge::ArgumentError naming the argument when one is missing or
// malformed: a method or header name that is not a token, a header value holding a line break
// or NUL (it would smuggle other headers in), a Content-Length, Transfer-Encoding or Connection
// header (the host frames the request itself), a body that is not base64, a negative number.
Request parse_request(const bridge::Args& args);

// Whether the request carries a body on the wire: it has one, or it is a POST or a PUT (which
// then go out with Content-Length 0).
bool sends_body(const Request& request);

// The header lines for libcurl, in this order: the caller's headers unchanged (an empty value as
// "Name;", which libcurl sends as an empty header), then what the service adds: Origin when the
// caller gave none (an empty Origin from the caller means none at all), User-Agent when the
// caller gave none, "Accept-Encoding: identity" with a Range, and the removal of libcurl's own
// Accept, Expect and form Content-Type where the caller gave none of them.
std::vector<std::string> header_lines(const Request& request, std::string_view origin,
                                      std::string_view user_agent);

// Whether `text` is an HTTP token, the form of methods and header names.
bool is_token(std::string_view text);

}  // namespace sorvani::services::http
