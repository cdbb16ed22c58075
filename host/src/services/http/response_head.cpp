#include "services/http/response_head.hpp"

#include <algorithm>

#include "common/ascii.hpp"
#include "services/http/status.hpp"

namespace sorvani::services::http {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bytes a header value cannot hold; a recipient replaces them with spaces.
bool breaks_value(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Control characters other than tab, which a reason phrase cannot hold.
bool breaks_reason(char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; }

// `text` with every byte `bad` picks replaced by a space, without blanks around it.
template <typename Bad>
std::string cleaned(std::string_view text, Bad bad) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), bad, ' ');
  std::size_t begin = out.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  std::size_t end = out.find_last_not_of(" \t");
  return out.substr(begin, end - begin + 1);
}

}  // namespace

bool HeadReader::take(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (auto status = parse_status_line(line)) {
    head_ = ResponseHead{status->code, cleaned(status_text(*status), breaks_reason), {}, {}};
    has_location_ = false;
    in_field_ = false;
  } else if (line.empty()) {
    return is_final();
  } else if (is_blank(line[0])) {
    // A folded line continues the value of the field before it.
    std::string more = cleaned(line, breaks_value);
    if (in_field_ && !more.empty()) {
      std::string& value = head_.headers.back().second;
      value += value.empty() ? more : " " + more;
    }
  } else {
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    // A line that is no field, or whose name the page could not carry, is dropped with the
    // lines folded into it.
    in_field_ = colon != std::string_view::npos && is_token(name);
    if (!in_field_) return false;
    if (common::equals_ignoring_case(name, "Location")) has_location_ = true;
    head_.headers.emplace_back(std::string(name), cleaned(line.substr(colon + 1), breaks_value));
  }
  return false;
}

bool HeadReader::is_final() const {
  long code = head_.status;
  if (code >= 100 && code < 200) return false;
  return !(follows_redirects_ && code >= 300 && code < 400 && has_location_);
}

}  // namespace sorvani::services::http
