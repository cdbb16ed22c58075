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

}  // namespace sorvani::services::http
