#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.hpp"

namespace sorvani::commands {

// Replaces `watchlist.json` in `directory` (created with its parents when missing) with exactly
// `text`, through `watchlist.json.tmp` and one rename. Nothing on success, else the operating
// system's error text; a failed save leaves the previous file as it was.
std::optional<std::string> save_watchlist(const std::filesystem::path& directory,
                                          std::string_view text);

// Adds the host's own command `save_watchlist` {json} → null, stored in the data directory by a
// worker, which answers.
void register_save_watchlist(bridge::Dispatcher& dispatcher);

}  // namespace sorvani::commands
