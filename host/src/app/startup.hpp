#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/config.hpp"

namespace sorvani::app {

inline constexpr int kConfigFailureExitCode = 101;
inline constexpr int kStartupFailureExitCode = 1;
inline constexpr std::size_t kConfigStackSize = 8 * 1024 * 1024;

// Builds the configuration on its own thread; the exit code instead when that fails (the
// reason is printed to standard error).
std::variant<AppConfig, int> configure(const std::function<AppConfig()>& build,
                                       std::size_t stack_size = kConfigStackSize);

// What a test build of the updater changes: the release it is, the key its updates are signed
// with, and the interface it shows. The product's executable passes none.
struct TestRelease {
  std::string version;
  std::string public_key;
  const assets::PackedFiles* interface_files = nullptr;
};

// Starts the host and runs until the main window closes; answers the process's exit code.
int run_application(char** argv, const std::optional<TestRelease>& test_release = std::nullopt);

}  // namespace sorvani::app
