#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "permissions/permissions.hpp"

namespace sorvani::services::external_player {

// The players the host knows how to start, by the id the page names them with.
enum class PlayerKind { Mpv, Vlc };

// What the page asks a player to play: structured fields only, each checked before use.
struct PlayRequest {
  std::string url;
  // The value of the Referer header the video host needs, if any.
  std::optional<std::string> referer;
  // The value of the User-Agent header, if any.
  std::optional<std::string> user_agent;
  // Where to start, in seconds from the beginning.
  double start = 0;
  std::string title;
};

// The title as a player shows it: control characters (line breaks among them) become spaces,
// runs of white space one space, the ends trimmed.
std::string displayable_title(const std::string& title);

// The arguments (after the program's name) that start `player` on `request`, with mpv's JSON IPC
// server at `ipc_socket` when given; or the Indonesian refusal when a field is not acceptable:
// an address that is not https or that `http_scope` does not admit, an address or a header
// value holding white space or control characters, or a start that is not a finite number.
std::variant<std::vector<std::string>, std::string> player_arguments(
    PlayerKind player, const PlayRequest& request, const permissions::Scope& http_scope,
    const std::optional<std::string>& ipc_socket);

}  // namespace sorvani::services::external_player
