#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/unique_fd.hpp"

namespace sorvani::platform {

// A reading of the player's place, in seconds; either may be unknown.
struct PlayerReading {
  std::optional<double> position;
  std::optional<double> duration;
  // The player ended (or its socket closed): this is the last reading.
  bool ended = false;
};

// Follows an mpv player through its JSON IPC socket: observes `time-pos` and `duration`,
// reports the latest values every `interval` and once more when the player ends, closes the
// socket or is asked to stop. run() blocks: it belongs on a thread of its own.
class MpvIpcReader {
 public:
  using Report = std::function<void(const PlayerReading&)>;

  MpvIpcReader(std::filesystem::path socket, std::chrono::milliseconds interval, Report report);
  ~MpvIpcReader();
  MpvIpcReader(const MpvIpcReader&) = delete;
  MpvIpcReader& operator=(const MpvIpcReader&) = delete;

  // Connects (waiting up to `connect_within` for the player to open its socket), then reads
  // until the end; the last report has `ended` set, whatever happened.
  void run(std::chrono::milliseconds connect_within);

  // From any thread: makes run() ask the player to quit, read what it still says, and return.
  void stop();

 private:
  std::filesystem::path socket_;
  std::chrono::milliseconds interval_;
  Report report_;
  common::UniqueFd wake_;
  std::atomic<bool> stopping_{false};
};

}  // namespace sorvani::platform
