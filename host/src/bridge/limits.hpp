#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/reply.hpp"

// How much the page may hand the host at once.
namespace sorvani::bridge {

// The most bytes of argument text one command takes. The largest real call is a library backup
// written through fs.writeTextFile: one of 50,000 watched episodes with their places and as many
// read chapters, with thousands of titles, is about 22 MiB of arguments.
inline constexpr std::size_t kMaxCommandArgsBytes = 32 * 1024 * 1024;

// The most bytes of JSON one event carries to the page; the host's own events carry a path or a
// few numbers.
inline constexpr std::size_t kMaxEventPayloadBytes = 1024 * 1024;

// The refusal of a command whose argument text passes kMaxCommandArgsBytes.
std::string args_too_large(std::string_view command);

// The refusal of an event whose payload's JSON text passes kMaxEventPayloadBytes; nullopt when it
// fits.
std::optional<std::string> payload_refusal(std::string_view event, const Json& payload);

}  // namespace sorvani::bridge
