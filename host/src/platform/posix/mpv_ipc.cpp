/*
 * Connects to an mpv player's JSON IPC Unix socket, asks it to observe playback position and
 * duration, and reports the latest values through a callback once per interval. run() blocks until
 * the connection ends or stop() is called. stop() sets a flag and writes to an eventfd that run()
 * polls alongside the socket, so run() wakes, sends quit and gives the player a short time to
 * close. take_line folds each newline-terminated message into one PlayerReading. A final report
 * with `ended` set always closes the run.
 */
#include "platform/mpv_ipc.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace sorvani::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Pause between connection attempts while the socket cannot yet be connected to.
constexpr std::chrono::milliseconds kConnectRetry{100};
// How long a player asked to quit gets to close its socket.
constexpr std::chrono::milliseconds kQuitWait{2000};
// A line longer than this is no reply of mpv's; the reader gives up on the socket.
constexpr std::size_t kMaxLine = 64 * 1024;

// The commands sent once connected: observe the two properties under ids 1 and 2.
constexpr std::string_view kObserve =
    "{\"command\":[\"observe_property\",1,\"time-pos\"]}\n"
    "{\"command\":[\"observe_property\",2,\"duration\"]}\n";
constexpr std::string_view kQuit = "{\"command\":[\"quit\"]}\n";

// Returns an invalid fd when the path does not fit sun_path with its terminating NUL, which memcpy
// also copies, or when socket or connect fails.
common::UniqueFd connect_to(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  common::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return {};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return {};
  }
  return fd;
}

// Writes all of `text` to the non-blocking socket, waiting up to a second whenever it is full.
// MSG_NOSIGNAL makes a closed peer give an error rather than SIGPIPE. A poll timeout or any send
// error other than EINTR gives false.
bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, 1000) <= 0) return false;
      continue;
    }
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Only finite, non-negative numbers count. Anything else, such as a null, gives nullopt, and the
// caller keeps its previous value.
std::optional<double> seconds_of(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  double seconds = value.get<double>();
  return std::isfinite(seconds) && seconds >= 0 ? std::optional(seconds) : std::nullopt;
}

// Takes in one line of mpv's: a property change of ours, or the end of the file.
void take_line(std::string_view line, PlayerReading& reading, bool& file_ended) {
  // Parsing without exceptions turns malformed JSON into a discarded value, which is not an
  // object, so the line is ignored.
  nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
  if (!message.is_object()) return;
  auto event = message.find("event");
  if (event == message.end() || !event->is_string()) return;
  if (*event == "end-file") {
    file_ended = true;
    return;
  }
  if (*event != "property-change") return;
  auto name = message.find("name");
  auto data = message.find("data");
  if (name == message.end() || data == message.end() || !name->is_string()) return;
  // Once the file ended, the properties go unavailable; the reading keeps its last values.
  if (file_ended) return;
  if (*name == "time-pos") {
    if (auto seconds = seconds_of(*data)) reading.position = seconds;
  } else if (*name == "duration") {
    if (auto seconds = seconds_of(*data)) reading.duration = seconds;
  }
}

}  // namespace

// When eventfd fails, wake_ stays invalid. stop() then only sets the flag, which run() sees once
// its poll times out.
MpvIpcReader::MpvIpcReader(std::filesystem::path socket, std::chrono::milliseconds interval,
                           Report report)
    : socket_(std::move(socket)),
      interval_(interval),
      report_(std::move(report)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MpvIpcReader::~MpvIpcReader() = default;

void MpvIpcReader::stop() {
  stopping_ = true;
  if (wake_.valid()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_.get(), &one, sizeof one);
  }
}

// Retries the connection every kConnectRetry until `connect_within` runs out or stop() is called.
// If it never connects, or the observe commands cannot be sent, it reports once with `ended` set.
void MpvIpcReader::run(std::chrono::milliseconds connect_within) {
  PlayerReading reading;
  common::UniqueFd fd;
  const auto give_up = Clock::now() + connect_within;
  while (!stopping_ && Clock::now() < give_up) {
    fd = connect_to(socket_);
    if (fd.valid()) break;
    std::this_thread::sleep_for(kConnectRetry);
  }
  if (!fd.valid() || !send_all(fd.get(), kObserve)) {
    reading.ended = true;
    report_(reading);
    return;
  }

  std::string pending;
  bool file_ended = false;
  bool quitting = false;
  auto next_report = Clock::now() + interval_;
  auto quit_deadline = Clock::time_point::max();
  for (;;) {
    // On the first pass after stop(), quit is sent only once, and the player gets kQuitWait to
    // close the socket. If the send fails, the loop ends at once.
    if (stopping_ && !quitting) {
      quitting = true;
      quit_deadline = Clock::now() + kQuitWait;
      if (!send_all(fd.get(), kQuit)) break;
    }
    const auto now = Clock::now();
    if (now >= quit_deadline) break;
    if (now >= next_report) {
      report_(reading);
      next_report = now + interval_;
    }
    // Sleeps until the next report or the quit deadline. The extra millisecond keeps a truncated
    // remainder from giving a zero timeout: with 0.4 ms left, count is 0 and poll waits 1 ms.
    const auto until = std::min(next_report, quit_deadline);
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd watched[2] = {{fd.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    int ready = ::poll(watched, 2, static_cast<int>(std::max<long long>(wait, 0) + 1));
    if (ready < 0 && errno != EINTR) break;
    // Reading the eventfd resets its counter, so it does not stay readable and make every later
    // poll return at once.
    if (watched[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t drained = ::read(wake_.get(), &count, sizeof count);
    }
    // POLLHUP and POLLERR also lead to recv, which then returns 0 or an error and ends the loop.
    if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // Each complete line goes to take_line. Afterwards `start` points just past the last newline,
    // and the unterminated tail stays in `pending` for the next recv.
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      take_line(std::string_view(pending).substr(start, end - start), reading, file_ended);
    }
    pending.erase(0, start);
    // Only the unterminated remainder is checked against kMaxLine, so a long run of complete lines
    // never trips it.
    if (pending.size() > kMaxLine) break;
  }
  // Reached on every exit from the loop, whether the peer closed, the quit deadline passed or a
  // read failed.
  reading.ended = true;
  report_(reading);
}

}  // namespace sorvani::platform
