#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvani::platform {

// The path of this process's executable, read now; where that cannot be read, a name for it that
// holds while this process runs.
std::filesystem::path own_executable();

// Starts `executable` as a new process with the arguments `argv` (null-terminated, the program's
// name first) and this process's environment, without waiting for it; the reason on failure.
std::optional<std::string> start_process(const std::filesystem::path& executable, char** argv);

}  // namespace sorvani::platform
