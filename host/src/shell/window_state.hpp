#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace sorvani::shell {

// A rectangle of the desktop, in logical pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a window stood when it last changed: its normal (not maximised) place and size, and
// whether it was maximised.
struct WindowState {
  Rect normal;
  bool maximised = false;
  bool operator==(const WindowState&) const = default;
};

// The largest state file the reader takes; this host's own are below 100 bytes.
inline constexpr std::size_t kMaxWindowStateBytes = 4096;
// The bounds of the numbers a state may hold: coordinates within ±kMaxWindowCoordinate, sizes from
// 1 to kMaxWindowCoordinate.
inline constexpr int kMaxWindowCoordinate = 100000;

// Reads a state file's text: nullopt for anything but a JSON object with the integer members x,
// y, width and height within the bounds above and the boolean member maximised.
std::optional<WindowState> parse_window_state(std::string_view text);
std::string window_state_text(const WindowState& state);

// Where a window of `state` opens, given the work areas of the monitors there are now, the
// primary one first: on the monitor whose work area holds most of its rectangle, its size cut to
// that work area and its place moved inside it. A rectangle off every work area is centred in
// the primary one instead, its size cut likewise.
Rect place_window(const Rect& saved, std::span<const Rect> work_areas);
// A rectangle of `width` × `height`, cut to `area`, centred in it.
Rect centred_in(const Rect& area, int width, int height);

// A window's state file: read once as the window opens; each state saved is written on a thread
// of the file's own, replacing the file whole (a new file renamed over the old one). Only the
// latest state waiting is written, and a state saved before the object goes is written before
// its destructor returns.
class WindowStateFile {
 public:
  explicit WindowStateFile(std::filesystem::path path);
  ~WindowStateFile();
  WindowStateFile(const WindowStateFile&) = delete;
  WindowStateFile& operator=(const WindowStateFile&) = delete;

  // The state in the file, if there is a file and it holds one (see parse_window_state). Reads
  // at most kMaxWindowStateBytes: a larger file holds none.
  std::optional<WindowState> read() const;
  void save(const WindowState& state);

 private:
  void run();

  std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::string> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sorvani::shell
