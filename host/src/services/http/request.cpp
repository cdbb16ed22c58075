#include "services/http/request.hpp"

#include <sodium.h>

#include <algorithm>

#include "common/ascii.hpp"

namespace sorvani::services::http {

namespace {

constexpr const char* kCommand = "http.fetch";

// Headers that decide where a request ends on the connection. Only libcurl writes them, from the
// body it actually sends: a caller's value could make the server read part of the body as a
// second request on a pooled connection.
constexpr std::string_view kFramingHeaders[] = {"Content-Length", "Transfer-Encoding",
                                                "Connection"};

[[noreturn]] void malformed(std::string_view key, std::string_view expected) {
  throw bridge::ArgumentError("invalid args `" + std::string(key) + "` for command `" + kCommand +
                              "`: expected " + std::string(expected));
}

bool is_header_value(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

HeaderList parse_headers(const nlohmann::json& value) {
  HeaderList headers;
  if (value.is_null()) return headers;
  constexpr std::string_view kExpected = "[name, value] pairs of header texts";
  if (!value.is_array()) malformed("headers", kExpected);
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      malformed("headers", kExpected);
    std::string name = pair[0].get<std::string>();
    std::string text = pair[1].get<std::string>();
    if (!is_token(name) || !is_header_value(text)) malformed("headers", kExpected);
    for (std::string_view framing : kFramingHeaders) {
      if (common::equals_ignoring_case(name, framing)) {
        malformed("headers", "no " + std::string(framing) + " (the host frames the request)");
      }
    }
    headers.emplace_back(std::move(name), std::move(text));
  }
  return headers;
}

std::string decode_base64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    malformed("body", "base64 text");
  }
  bytes.resize(length);
  return bytes;
}

std::optional<long> non_negative(const bridge::Args& args, std::string_view key) {
  std::optional<std::int64_t> value = args.optional_integer(key);
  if (!value) return std::nullopt;
  if (*value < 0 || *value > 0x7fffffff) malformed(key, "a non-negative integer");
  return static_cast<long>(*value);
}

const std::pair<std::string, std::string>* find_header(const HeaderList& headers,
                                                       std::string_view name) {
  auto found = std::find_if(headers.begin(), headers.end(), [name](const auto& pair) {
    return common::equals_ignoring_case(pair.first, name);
  });
  return found == headers.end() ? nullptr : &*found;
}

}  // namespace

bool is_token(std::string_view text) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

Request parse_request(const bridge::Args& args) {
  Request request;
  request.method = args.string("method");
  if (!is_token(request.method)) malformed("method", "an HTTP method");
  request.url = args.string("url");
  request.headers = parse_headers(args.value("headers"));
  if (auto body = args.optional_string("body")) request.body = decode_base64(*body);
  if (auto limit = non_negative(args, "maxRedirections")) request.max_redirections = *limit;
  request.connect_timeout_ms = non_negative(args, "connectTimeout");
  return request;
}

bool sends_body(const Request& request) {
  return !request.body.empty() || common::equals_ignoring_case(request.method, "POST") ||
         common::equals_ignoring_case(request.method, "PUT");
}

std::vector<std::string> header_lines(const Request& request, std::string_view origin,
                                      std::string_view user_agent) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers) {
    if (!trim(value).empty()) {
      lines.push_back(name + ": " + value);
    } else if (!common::equals_ignoring_case(name, "Origin")) {
      lines.push_back(name + ";");
    }
  }
  const HeaderList& given = request.headers;
  if (!find_header(given, "Origin")) lines.push_back("Origin: " + std::string(origin));
  if (!find_header(given, "User-Agent")) lines.push_back("User-Agent: " + std::string(user_agent));
  if (find_header(given, "Range") && !find_header(given, "Accept-Encoding"))
    lines.push_back("Accept-Encoding: identity");
  if (!find_header(given, "Accept")) lines.push_back("Accept:");
  if (!find_header(given, "Expect")) lines.push_back("Expect:");
  if (sends_body(request) && !find_header(given, "Content-Type")) lines.push_back("Content-Type:");
  return lines;
}

}  // namespace sorvani::services::http
