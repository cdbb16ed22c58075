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

struct HeaderField {
  std::string name;
  std::string value;
};

// Reads a status line such as "HTTP/1.1 404 Not Found" or "HTTP/2 200".
std::optional<StatusLine> parse_status_line(std::string_view line);

// The reason phrase as sent, or the standard phrase of the code when none was sent.
std::string status_text(const StatusLine& status);

// Reads a header line "Name: value" (without its line end): the name as sent, the value without
// the blanks around it. nullopt for a line without a colon or with an empty name.
std::optional<HeaderField> parse_header_field(std::string_view line);

// Header values and status texts are octets, not text: each byte becomes the character of the same
// number (ISO-8859-1), which is how the page's Headers and Response read them. Any byte sequence,
// UTF-8 or not, comes through and converts back to the same bytes.
std::string octets_as_text(std::string_view bytes);

// A URL as plain ASCII: bytes outside printable ASCII percent-encoded.
std::string url_as_text(std::string_view url);

}  // namespace sorvani::services::http
