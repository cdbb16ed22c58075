#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "updater/config.hpp"

namespace sorvani::updater {

// Opens a file with the desktop's default handler; nullopt when it opened, else the reason.
using OpenWithDefaultHandler = std::function<std::optional<std::string>(const std::string& path)>;

// Writes a verified package into a new private temporary folder and starts its installation:
// on Windows the installer itself with the arguments for its kind, elsewhere the package
// opened with the desktop's default handler. Throws UpdateError when it cannot be started;
// the folder is then removed again.
void hand_over(std::span<const std::uint8_t> package, const std::string& url, const Config& config,
               const OpenWithDefaultHandler& open_with_default_handler);

}  // namespace sorvani::updater
