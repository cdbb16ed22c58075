/*
 * Finds this process's executable through /proc/self/exe and launches other programs with
 * posix_spawn, which returns an error number rather than setting errno. The child is not waited
 * for, so its pid is dropped.
 */
#include "platform/process.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstring>

namespace sorvani::platform {

std::filesystem::path own_executable() {
  const std::filesystem::path self = "/proc/self/exe";
  std::error_code unreadable;
  std::filesystem::path path = std::filesystem::read_symlink(self, unreadable);
  return unreadable ? self : path;
}

std::optional<std::string> start_process(const std::filesystem::path& executable, char** argv) {
  pid_t started = 0;
  if (int error = posix_spawn(&started, executable.c_str(), nullptr, nullptr, argv, environ)) {
    return std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace sorvani::platform
