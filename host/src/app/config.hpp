#pragma once

#include <string>
#include <vector>

#include "assets/packed_file.hpp"
#include "shell/shell.hpp"

namespace sorvani::app {

// Everything the host knows at start-up, compiled in: no configuration file is read.
struct AppConfig {
  std::string product_name;
  std::string identifier;
  std::string data_directory;
  std::vector<shell::WindowSettings> windows;
  const assets::PackedFiles* interface_files = nullptr;
  const assets::PackedFiles* icon_files = nullptr;
};

// Builds the configuration; throws when a compiled-in part is unusable.
AppConfig build_config();

}  // namespace sorvani::app
