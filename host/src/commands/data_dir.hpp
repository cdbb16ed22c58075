#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvani::commands {

// The application's per-user data directory, or why it cannot be found.
struct DataDirectory {
  std::optional<std::filesystem::path> path;
  std::string error;
};

// $XDG_DATA_HOME/com.velmor.tayora-desktop, or ~/.local/share/com.velmor.tayora-desktop when
// XDG_DATA_HOME is unset, empty or not absolute. Nothing is created.
DataDirectory data_directory();

}  // namespace sorvani::commands
