/*
 * Keeps a window's place and size between runs, as a small JSON object in a file, and fits a saved
 * rectangle onto the monitors there are now. A state is read through read_small_file and checked
 * member by member in parse_window_state; window_state_text writes the same five members back.
 * save() only leaves the newest text in waiting_ under mutex_ and wakes the writer thread. run()
 * takes that text, writes the file outside the lock and waits again. The destructor sets stopping_
 * and joins, and run() returns only once nothing is waiting.
 */
#include "shell/window_state.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/unique_fd.hpp"

namespace sorvani::shell {

namespace {

using Json = nlohmann::json;

// The integer member `key` of `object` when it lies within [low, high].
std::optional<int> bounded(const Json& object, const char* key, int low, int high) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  std::int64_t value = 0;
  // An unsigned value is checked against `high` before the cast to int64, because a value of 2^63
  // or more would turn negative in the cast and could then slip under `low`.
  if (found->is_number_unsigned()) {
    const auto unsigned_value = found->get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(high)) return std::nullopt;
    value = static_cast<std::int64_t>(unsigned_value);
  } else if (found->is_number_integer()) {
    value = found->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  // Floats, strings, booleans and nulls were already turned away by the branch above. Here the
  // range is enforced: with low 1, a width of 0 gives nullopt.
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// How much of `a` lies in `b`, in square pixels.
long long overlap(const Rect& a, const Rect& b) {
  // The edges are summed and compared in long long. For a = {0,0,100,100} and b = {50,50,100,100}:
  // width = 100 − 50 = 50 and height = 50, giving 2500. Rectangles that only touch or are apart
  // give a difference of zero or less, so the result is 0.
  const long long width = std::min<long long>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long height = std::min<long long>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

// Reads the whole of a regular file of at most `limit` bytes; nullopt for anything else. Opened
// without waiting, so that a pipe or device put in its place holds nothing up.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and the fstat check below
  // then refuses anything that is not a regular file.
  const common::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    // The buffer holds one byte more than the limit, so a longer file can be detected. With a
    // limit of 4096, a file of 4097 bytes reaches size 4097, breaks the loop with `text` still
    // unset, and gives nullopt.
    std::string read_so_far(limit + 1, '\0');
    std::size_t size = 0;
    for (;;) {
      const ssize_t n = ::read(file.get(), read_so_far.data() + size, read_so_far.size() - size);
      // An interrupted read is retried. Any other error breaks the loop with `text` unset, and
      // only end of file (n == 0) yields the bytes read.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) text = read_so_far.substr(0, size);
        break;
      }
      size += static_cast<std::size_t>(n);
      if (size > limit) break;
    }
  }
  return text;
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
  // Parsing without exceptions turns bad JSON into a discarded value instead of a throw.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto x = bounded(json, "x", -kMaxWindowCoordinate, kMaxWindowCoordinate);
  const auto y = bounded(json, "y", -kMaxWindowCoordinate, kMaxWindowCoordinate);
  const auto width = bounded(json, "width", 1, kMaxWindowCoordinate);
  const auto height = bounded(json, "height", 1, kMaxWindowCoordinate);
  const auto maximised = json.find("maximised");
  // All five members are required, and any other members are ignored.
  if (!x || !y || !width || !height || maximised == json.end() || !maximised->is_boolean()) {
    return std::nullopt;
  }
  return WindowState{Rect{*x, *y, *width, *height}, maximised->get<bool>()};
}

std::string window_state_text(const WindowState& state) {
  return Json{{"x", state.normal.x},
              {"y", state.normal.y},
              {"width", state.normal.width},
              {"height", state.normal.height},
              {"maximised", state.maximised}}
      .dump();
}

// For the area {0,0,1920,1080} and a size of 800×600, the result is x = 560, y = 240. A size
// larger than the area is cut to it and lands at the area's own origin.
Rect centred_in(const Rect& area, int width, int height) {
  width = std::min(width, area.width);
  height = std::min(height, area.height);
  return Rect{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width,
              height};
}

Rect place_window(const Rect& saved, std::span<const Rect> work_areas) {
  // With no monitors known, the saved rectangle is returned untouched.
  if (work_areas.empty()) return saved;
  const Rect* best = nullptr;
  long long most = 0;
  for (const Rect& area : work_areas) {
    // The strict comparison means that on a tie the earlier area wins, so the primary area wins
    // whenever it is among the best.
    if (const long long shared = overlap(saved, area); shared > most) {
      most = shared;
      best = &area;
    }
  }
  if (!best) return centred_in(work_areas.front(), saved.width, saved.height);
  // The size is cut first, so each clamp below has lo ≤ hi. For best = {0,0,1920,1080} and saved =
  // {1800,100,400,300}: x = clamp(1800, 0, 1520) = 1520, and y stays 100.
  Rect placed{0, 0, std::min(saved.width, best->width), std::min(saved.height, best->height)};
  placed.x = std::clamp(saved.x, best->x, best->x + best->width - placed.width);
  placed.y = std::clamp(saved.y, best->y, best->y + best->height - placed.height);
  return placed;
}

// thread_ is declared last, so path_, mutex_ and the other members exist before run() starts on
// the new thread.
WindowStateFile::WindowStateFile(std::filesystem::path path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

WindowStateFile::~WindowStateFile() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock, so the wait predicate in run() cannot miss it.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::optional<WindowState> WindowStateFile::read() const {
  const auto text = read_small_file(path_, kMaxWindowStateBytes);
  return text ? parse_window_state(*text) : std::nullopt;
}

void WindowStateFile::save(const WindowState& state) {
  {
    std::lock_guard lock(mutex_);
    // This replaces any text the writer has not taken yet, so only the newest state reaches the
    // file.
    waiting_ = window_state_text(state);
  }
  wake_.notify_one();
}

void WindowStateFile::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stopping_; });
    // The loop returns only when nothing is waiting. A state saved just before destruction is
    // therefore written before the join completes.
    if (!waiting_) return;
    // The text is taken and waiting_ cleared under the lock. The lock is then released so that
    // save() never waits on the disk.
    const std::string text = std::exchange(waiting_, std::nullopt).value();
    lock.unlock();
    GError* error = nullptr;
    // The folder is created with mode 0700 and the file with 0600. The consistent flag writes a
    // new file and renames it over the old one. When the folder creation fails, `error` stays null
    // and errno's text is printed instead.
    if (g_mkdir_with_parents(path_.parent_path().c_str(), 0700) != 0 ||
        !g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
      std::fprintf(stderr, "the window's place could not be kept in %s: %s\n", path_.c_str(),
                   error ? error->message : g_strerror(errno));
    }
    g_clear_error(&error);
    lock.lock();
  }
}

}  // namespace sorvani::shell
