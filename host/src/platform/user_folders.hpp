#pragma once

#include <filesystem>
#include <optional>

namespace sorvani::platform {

// The folder where the user's applications keep their data, each in a folder of its own; nullopt
// when the user's home cannot be found. Nothing is created.
std::optional<std::filesystem::path> user_data_home();

// The user's download folder: $XDG_DOWNLOAD_DIR when set, else the one the user's folder
// settings (user-dirs.dirs) name, else ~/Downloads; nullopt when the user's home cannot be found.
// Nothing is created.
std::optional<std::filesystem::path> user_download_folder();

}  // namespace sorvani::platform
