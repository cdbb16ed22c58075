#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvani::services::downloads {

// The texts of the failures a user can act on.
inline constexpr const char* kDiskFull = "Ruang penyimpanan tidak cukup.";
inline constexpr const char* kNotWritable = "Folder unduhan tidak bisa ditulisi.";

struct TransferOptions {
  std::string user_agent;
  // Certificate authorities to trust instead of the system's.
  std::optional<std::string> ca_file;
  std::int64_t connect_timeout_ms = 30'000;
  // A transfer slower than this many bytes a second for `low_speed_seconds` has stalled.
  std::int64_t low_speed_bytes = 1;
  std::int64_t low_speed_seconds = 60;
};

struct TransferRequest {
  std::string url;
  std::string referer;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct TransferOutcome {
  enum class Kind { complete, stopped, failed };
  Kind kind = Kind::failed;
  // The user's text for a failure.
  std::string error;
  std::uint64_t size = 0;
};

// Called as bytes arrive with the bytes on disk and the whole size (0 while unknown).
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Fetches the request into `part`, continuing from the bytes already there with a `Range`
// request; a server that answers the whole body instead (it ignores `Range`) has the file
// started again from its first byte. Runs on the calling thread until the body is in, `stop`
// turns true, or the transfer fails; the file stays on disk in every case. Complete means the
// size on disk is the size the server announced, where it announced one.
TransferOutcome fetch_to_file(const TransferRequest& request, const std::filesystem::path& part,
                              const TransferOptions& options, const std::atomic<bool>& stop,
                              const ProgressCallback& progress);

// The user's text for a failed write or create with the system's error number `code`.
std::string write_failure(int code);

}  // namespace sorvani::services::downloads
