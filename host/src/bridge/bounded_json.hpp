#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sorvani::bridge {

// JSON from outside the host (a command's arguments, a release feed) nests at most this deep, so
// that nothing that walks it recursively (a copy, a serialisation) can exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses JSON from outside the host. The error text instead when the text is not JSON or nests
// arrays and objects deeper than `max_depth`.
std::variant<nlohmann::json, std::string> parse_bounded_json(std::string_view text,
                                                             std::size_t max_depth = kMaxJsonDepth);

// Reads a command's body: one JSON argument object (an empty body means none). The error text,
// naming the command, when the body is larger than kMaxCommandArgsBytes (bridge/limits.hpp), is not
// JSON (a NUL or a byte that is not UTF-8 included) or nests too deep.
std::variant<nlohmann::json, std::string> parse_command_args(std::string_view command,
                                                             std::string_view body);

}  // namespace sorvani::bridge
