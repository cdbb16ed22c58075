#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvani::platform {

// A media player installed on this machine that the host can start.
struct ExternalPlayer {
  // "mpv" or "vlc": the name the page asks for it by.
  std::string id;
  // The name shown to the user.
  std::string name;
  std::filesystem::path executable;
};

// The players found, mpv first: each by its program name in the folders of `search_path` (the
// PATH variable's value), else by the Exec line of its desktop entry in the "applications"
// folder of one of `data_dirs`, when that names an executable file by its full path.
std::vector<ExternalPlayer> find_external_players(
    std::string_view search_path, const std::vector<std::filesystem::path>& data_dirs);

// The data folders desktop entries are looked up in: XDG_DATA_HOME (or ~/.local/share), then
// XDG_DATA_DIRS (or /usr/local/share and /usr/share).
std::vector<std::filesystem::path> desktop_data_dirs();

// A started program, ended and reaped when dropped.
class ChildProcess {
 public:
  // Starts `executable` with `arguments` (after the program's name), with this process's
  // environment and no shell; the reason on failure.
  static std::optional<std::string> start(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments,
                                          ChildProcess& started);

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the program has ended, waiting for that at most `within`; reaps it when it has.
  bool wait_for(std::chrono::milliseconds within);
  // Asks the program to end, then makes it end after `grace`; reaps it.
  void end(std::chrono::milliseconds grace);

 private:
  int pid_ = -1;
};

}  // namespace sorvani::platform
