#include "bridge/bounded_json.hpp"

#include <glib.h>

#include "bridge/limits.hpp"

namespace sorvani::bridge {

namespace {

constexpr const char* kNotJson = "not JSON";

// True for text the page may send: valid UTF-8 holding no NUL (GLib, given a length, takes a NUL
// as invalid too).
bool is_page_text(std::string_view text) {
  return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

// The deepest nesting of arrays and objects in `text`, counted without parsing and stopped as
// soon as it passes `limit`; brackets inside strings do not count.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::variant<nlohmann::json, std::string> parse_bounded_json(std::string_view text,
                                                             std::size_t max_depth) {
  if (nests_deeper_than(text, max_depth)) {
    return "nested deeper than " + std::to_string(max_depth) + " levels";
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::string(kNotJson);
  return value;
}

std::variant<nlohmann::json, std::string> parse_command_args(std::string_view command,
                                                             std::string_view body) {
  if (body.size() > kMaxCommandArgsBytes) return args_too_large(command);
  auto parsed = is_page_text(body)
                    ? parse_bounded_json(body.empty() ? std::string_view("{}") : body)
                    : std::string(kNotJson);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    return "invalid args for command " + std::string(command) + ": " + *error;
  }
  return parsed;
}

}  // namespace sorvani::bridge
