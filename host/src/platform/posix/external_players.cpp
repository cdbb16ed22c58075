/*
 * Finds the known media players on this machine and runs them as child processes.
 * find_external_players tries each known player in turn. It looks first in the absolute folders of
 * the search path, then in each data folder's desktop entry, and keeps the first executable found.
 * desktop_data_dirs builds those data folders from the XDG variables or their defaults.
 * ChildProcess owns one spawned pid: wait_for polls without blocking and clears the pid once the
 * child is reaped, and end, the destructor and move assignment use it to send SIGTERM, wait, then
 * send SIGKILL.
 */
#include "platform/external_players.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

namespace sorvani::platform {

namespace {

struct KnownPlayer {
  const char* id;
  const char* name;
  const char* program;
  const char* desktop_entry;
};

// This order is the order of the result: mpv is looked for and listed before vlc.
constexpr KnownPlayer kKnownPlayers[] = {
    {"mpv", "mpv", "mpv", "mpv.desktop"},
    {"vlc", "VLC", "vlc", "vlc.desktop"},
};

// Both checks are needed, since X_OK alone also passes a searchable folder; a stat error counts as
// not a file.
bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> on_search_path(std::string_view search_path,
                                                    std::string_view program) {
  // "/usr/bin:bin:/opt/x" tries /usr/bin, then /opt/x, skipping the relative "bin"; the first
  // executable found wins.
  while (true) {
    std::size_t colon = search_path.find(':');
    std::string_view folder = search_path.substr(0, colon);
    // An empty entry would mean the working folder, which is never looked in.
    if (!folder.empty() && folder.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(folder) / program;
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

// The program of a desktop entry's Exec line, when it is a full path; the rest of the line (its
// field codes and options) is not used.
std::optional<std::filesystem::path> desktop_entry_program(const std::filesystem::path& entry) {
  // A file that cannot be opened gives no lines and so yields nothing.
  std::ifstream file(entry);
  std::string line;
  bool in_main_group = false;
  while (std::getline(file, line)) {
    // Group headers switch in_main_group, so Exec lines of other groups are ignored.
    if (!line.empty() && line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    // Only the first Exec= line of the main group is considered; whatever it holds, the search
    // ends there.
    if (!in_main_group || line.rfind("Exec=", 0) != 0) continue;
    std::string command = line.substr(5);
    // Text up to the first space: "Exec=/usr/bin/mpv --flag %U" gives "/usr/bin/mpv"; a quoted
    // path fails the '/' check below.
    std::string program = command.substr(0, command.find(' '));
    if (!program.empty() && program.front() == '/' && is_executable_file(program)) return program;
    return std::nullopt;
  }
  return std::nullopt;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::vector<ExternalPlayer> find_external_players(
    std::string_view search_path, const std::vector<std::filesystem::path>& data_dirs) {
  std::vector<ExternalPlayer> found;
  for (const KnownPlayer& known : kKnownPlayers) {
    std::optional<std::filesystem::path> executable = on_search_path(search_path, known.program);
    // Desktop entries are read only when the search path found nothing, stopping at the first data
    // folder whose entry names an executable.
    for (const auto& folder : data_dirs) {
      if (executable) break;
      executable = desktop_entry_program(folder / "applications" / known.desktop_entry);
    }
    if (executable) found.push_back({known.id, known.name, *executable});
  }
  return found;
}

std::vector<std::filesystem::path> desktop_data_dirs() {
  std::vector<std::filesystem::path> folders;
  // XDG_DATA_HOME counts only when absolute; otherwise HOME gives ~/.local/share, and with neither
  // no user folder is added.
  std::string home = environment("XDG_DATA_HOME");
  if (!home.empty() && home.front() == '/') {
    folders.emplace_back(home);
  } else if (std::string user = environment("HOME"); !user.empty()) {
    folders.push_back(std::filesystem::path(user) / ".local/share");
  }
  std::string dirs = environment("XDG_DATA_DIRS");
  // An unset or empty XDG_DATA_DIRS uses the default; relative entries are dropped.
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::string_view rest = dirs;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

std::optional<std::string> ChildProcess::start(const std::filesystem::path& executable,
                                               const std::vector<std::string>& arguments,
                                               ChildProcess& started) {
  // argv[0] is the bare file name, "mpv" for /usr/bin/mpv, while the full path is what is spawned.
  std::string program = executable.filename().string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  // Writable copies give argv its char pointers, and they live until posix_spawn has returned.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno.
  if (int error = posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ)) {
    return std::strerror(error);
  }
  // Assigning a fresh object first ends whatever `started` held, then stores the new pid.
  started = ChildProcess();
  started.pid_ = pid;
  return std::nullopt;
}

// Dropping a running child can block for up to the 2 s grace plus 5 s after SIGKILL.
ChildProcess::~ChildProcess() { end(std::chrono::milliseconds(2000)); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    end(std::chrono::milliseconds(2000));
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool ChildProcess::wait_for(std::chrono::milliseconds within) {
  if (pid_ < 0) return true;
  const auto until = std::chrono::steady_clock::now() + within;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so it counts as ended too.
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      pid_ = -1;
      return true;
    }
    // Polls every 50 ms; a `within` of zero checks once and never sleeps.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ChildProcess::end(std::chrono::milliseconds grace) {
  // A child that has already ended is reaped here and gets no signal.
  if (pid_ < 0 || wait_for(std::chrono::milliseconds(0))) return;
  ::kill(pid_, SIGTERM);
  if (wait_for(grace)) return;
  ::kill(pid_, SIGKILL);
  wait_for(std::chrono::milliseconds(5000));
}

}  // namespace sorvani::platform
