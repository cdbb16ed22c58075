/*
 * Resolves the user's data and download folders following the XDG conventions. Absolute
 * environment values win, then the home directory from $HOME or the password database. Empty or
 * relative values count as unset, and nothing is created on disk.
 */
#include "platform/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace sorvani::platform {

namespace {

std::optional<std::filesystem::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  if (!value || !*value) return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> home_directory() {
  if (auto home = absolute_from_env("HOME")) return home;
  // sysconf gives -1 when the system sets no limit, and 16384 bytes are used then.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A lookup error, no entry for this user, or a home that is not absolute all give nullopt.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or not absolute.
std::optional<std::filesystem::path> user_data_home() {
  if (auto data_home = absolute_from_env("XDG_DATA_HOME")) return data_home;
  if (auto home = home_directory()) return *home / ".local" / "share";
  return std::nullopt;
}

namespace {

// The XDG_DOWNLOAD_DIR line of user-dirs.dirs: a quoted absolute path or one under "$HOME/".
std::optional<std::filesystem::path> configured_download_folder(const std::filesystem::path& home) {
  std::filesystem::path config = home / ".config";
  // XDG_CONFIG_HOME replaces ~/.config only when it is set and absolute.
  if (auto config_home = absolute_from_env("XDG_CONFIG_HOME")) config = *config_home;
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
  // A missing file leaves the stream failed, so getline returns false at once and nullopt follows.
  // The first usable line wins.
  while (std::getline(dirs, line)) {
    // Only lines of the exact form XDG_DOWNLOAD_DIR="…" are taken. Trailing spaces or a trailing
    // comment after the closing quote make the line skipped.
    if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    // Six characters is the length of "$HOME/", so XDG_DOWNLOAD_DIR="$HOME/Dl" yields home/Dl.
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_download_folder() {
  if (auto folder = absolute_from_env("XDG_DOWNLOAD_DIR")) return folder;
  auto home = home_directory();
  if (!home) return std::nullopt;
  if (auto folder = configured_download_folder(*home)) return folder;
  return *home / "Downloads";
}

}  // namespace sorvani::platform
