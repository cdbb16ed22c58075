// A server's response head, as libcurl hands it over line by line, through the HTTP service's
// head reader. What the reader answers must be something the page can build its Response from.
//
// Input: one byte whose lowest bit says whether redirects are followed, then the lines.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "require.hpp"
#include "services/http/request.hpp"
#include "services/http/response_head.hpp"

namespace {

using namespace sorvani::services::http;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void check(const ResponseHead& head) {
  require(std::none_of(head.status_text.begin(), head.status_text.end(),
                       [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; }),
          "a status text holds no control character but tabs");
  for (const auto& [name, value] : head.headers) {
    require(is_token(name), "a header name is a token");
    require(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "a header value holds no line break or NUL");
    require(value.empty() || (!is_blank(value.front()) && !is_blank(value.back())),
            "a header value has no blanks around it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  HeadReader reader(data[0] & 1);
  std::string_view lines(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end == std::string_view::npos ? end : end + 1);
    lines.remove_prefix(line.size());
    if (reader.take(line)) break;
  }
  check(reader.head());
  return 0;
}
