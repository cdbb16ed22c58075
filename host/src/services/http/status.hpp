#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvani::services::http {

struct StatusLine {
  long code = 0;
  // The reason phrase as sent; HTTP/2 sends none.
  std::string reason;
};

// Reads a status line such as "HTTP/1.1 404 Not Found" or "HTTP/2 200".
std::optional<StatusLine> parse_status_line(std::string_view line);

// The reason phrase as sent, or the standard phrase of the code when none was sent.
std::string status_text(const StatusLine& status);

// Header values and status texts are octets, not text: each byte becomes the character of the same
// number (ISO-8859-1), which is how the page's Headers and Response read them. Any byte sequence,
// UTF-8 or not, comes through and converts back to the same bytes.
std::string octets_as_text(std::string_view bytes);

// A URL as plain ASCII: bytes outside printable ASCII percent-encoded.
std::string url_as_text(std::string_view url);

}  // namespace sorvani::services::http
