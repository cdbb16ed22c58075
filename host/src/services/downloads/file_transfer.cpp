/*
 * Fetches one https address into a .part file with libcurl, continuing from the bytes already in
 * the file by asking for a Range that starts at its length. The three callbacks share one
 * `Session`. `on_header` records any Content-Range. `on_body` first calls `begin_body`, which
 * decides whether the answer continues, replaces or rejects the file, and then appends.
 * `on_progress` polls the stop flag and passes byte counts to the owner at a limited rate. The
 * outcome is stopped, complete or failed, carrying the bytes on disk or the user's error text.
 */
#include "services/downloads/file_transfer.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "common/ascii.hpp"
#include "common/unique_fd.hpp"

namespace sorvani::services::downloads {

namespace {

// The receive buffer size and the most redirections followed.
constexpr long kBufferSize = 256 * 1024;
constexpr long kMaxRedirections = 10;
// libcurl asks for progress at every piece of the body, thousands of times a second on a fast
// link; the owner hears of new bytes at most this often (and of the last ones at the end).
constexpr std::chrono::milliseconds kProgressInterval{100};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One transfer's state as libcurl's callbacks see it.
struct Session {
  CURL* easy = nullptr;
  int fd = -1;
  std::uint64_t offset = 0;  // bytes on disk when the body began
  // `written` counts only this run's bytes, so offset + written is the file's size. `total` stays
  // 0 while the size is unknown, which turns off the completeness check at the end.
  std::uint64_t written = 0;
  std::uint64_t total = 0;
  bool body_started = false;
  long status = 0;
  // From the latest Content-Range: the first byte sent and the file's full size.
  std::optional<std::uint64_t> range_start;
  std::optional<std::uint64_t> range_total;
  std::string error;
  // The server refused a range that starts at the end of the file: it was whole already.
  bool already_whole = false;
  const std::atomic<bool>* stop = nullptr;
  const ProgressCallback* progress = nullptr;
  // Empty until the first report, so that report is never held back by the interval.
  std::optional<std::uint64_t> reported;
  std::chrono::steady_clock::time_point reported_at;
};

std::optional<std::uint64_t> number_at(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  return value;
}

// Reads "Content-Range: bytes first-last/total" (or "bytes */total"); a new status line clears
// what an earlier response of a redirection said.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* session = static_cast<Session*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    session->range_start.reset();
    session->range_total.reset();
    return line.size();
  }
  const std::size_t colon = line.find(':');
  // Every line is answered with its own length, because any other return makes libcurl abort the
  // transfer.
  if (colon == std::string_view::npos) return line.size();
  if (!common::equals_ignoring_case(line.substr(0, colon), "content-range")) return line.size();
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  // Only spaces are skipped before the value, and the unit must be bytes. Example: "bytes
  // 100-199/500" gives start 100 and total 500.
  if (!value.starts_with("bytes ")) return line.size();
  value.remove_prefix(6);
  session->range_start = number_at(value);
  if (const std::size_t slash = value.find('/'); slash != std::string_view::npos) {
    session->range_total = number_at(value.substr(slash + 1));
  }
  return line.size();
}

// Decides, at the first bytes of the final response, where they go: after the bytes on disk
// for a 206 that continues them, at the start for a whole 200 answer.
bool begin_body(Session& session) {
  session.body_started = true;
  // The status is read here, at the first body bytes, because by then every redirection is over.
  curl_easy_getinfo(session.easy, CURLINFO_RESPONSE_CODE, &session.status);
  curl_off_t length = -1;
  curl_easy_getinfo(session.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (session.status == 206) {
    // A 206 must start exactly at the bytes on disk, so 1000 bytes on disk need "bytes 1000-...".
    // An absent start also fails this test.
    if (session.range_start != session.offset) {
      session.error = "Server mengirim bagian file yang salah.";
      return false;
    }
    // The full size comes from the Content-Range total, or else from the bytes on disk plus the
    // length of this part.
    if (session.range_total) {
      session.total = *session.range_total;
    } else if (length >= 0) {
      session.total = session.offset + static_cast<std::uint64_t>(length);
    }
    return true;
  }
  if (session.status == 200) {
    // A 200 after a Range request carries the whole file, so the bytes on disk are cut and writing
    // starts again at 0.
    if (session.offset > 0) {
      if (::ftruncate(session.fd, 0) != 0 || ::lseek(session.fd, 0, SEEK_SET) != 0) {
        session.error = write_failure(errno);
        return false;
      }
      session.offset = 0;
    }
    session.total = length >= 0 ? static_cast<std::uint64_t>(length) : 0;
    return true;
  }
  if (session.status == 416 && session.offset > 0) {
    // When a 416 gives a total equal to the bytes on disk, the earlier run already got the whole
    // file. The fetch then ends without an error text and is reported complete.
    if (session.range_total == session.offset) {
      session.already_whole = true;
      return false;
    }
    // The bytes on disk no longer fit the file on the server: the next try starts afresh.
    if (::ftruncate(session.fd, 0) != 0) {
      session.error = write_failure(errno);
      return false;
    }
  }
  // Reached after the 416 truncation too, and for every other status; the text carries the status
  // code.
  session.error = "Server menjawab " + std::to_string(session.status) + ".";
  return false;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* session = static_cast<Session*>(user);
  const std::size_t bytes = size * count;
  // Returning `CURL_WRITEFUNC_ERROR` makes libcurl end the transfer with an error, and
  // `session.error` holds the reason shown.
  if (!session->body_started && !begin_body(*session)) return CURL_WRITEFUNC_ERROR;
  // A nonzero result of `write_all` is passed on as the error number.
  if (const int code = common::write_all(session->fd, data, bytes)) {
    session->error = write_failure(code);
    return CURL_WRITEFUNC_ERROR;
  }
  session->written += bytes;
  return bytes;
}

// Tells the owner of the bytes on disk if they changed since it last heard, and if `interval` has
// passed since.
void report(Session& session, std::chrono::milliseconds interval) {
  // Nothing is reported before the body starts, or when the owner gave an empty callback.
  if (!session.body_started || !*session.progress) return;
  const std::uint64_t done = session.offset + session.written;
  if (session.reported == done) return;
  const auto now = std::chrono::steady_clock::now();
  // With the 100 ms interval, new bytes at 0 ms are reported and new bytes at 40 ms are skipped.
  // The final call with a zero interval passes whenever the count has changed.
  if (session.reported && now - session.reported_at < interval) return;
  session.reported = done;
  session.reported_at = now;
  (*session.progress)(done, session.total);
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* session = static_cast<Session*>(user);
  // A nonzero return aborts the transfer with `CURLE_ABORTED_BY_CALLBACK`, which `fetch_to_file`
  // reads as stopped. libcurl calls this also while no data flows, so the stop flag is noticed
  // even on an idle connection.
  if (session->stop->load()) return 1;
  report(*session, kProgressInterval);
  return 0;
}

std::string network_failure(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "Server berhenti mengirim data.";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "Tidak bisa terhubung ke server.";
    case CURLE_TOO_MANY_REDIRECTS:
      return "Terlalu banyak pengalihan.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return "Sambungan aman ke server gagal.";
    default:
      return std::string("Sambungan terputus (") + curl_easy_strerror(code) + ").";
  }
}

// A failed outcome always reports size 0.
TransferOutcome failed(std::string error) {
  return {TransferOutcome::Kind::failed, std::move(error), 0};
}

}  // namespace

// Disk-full and quota errors share one text, and permission and path errors share another. Every
// other error carries the system's own description.
std::string write_failure(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
      return kNotWritable;
    default:
      return std::string("Gagal menulis file (") + std::strerror(code) + ").";
  }
}

TransferOutcome fetch_to_file(const TransferRequest& request, const std::filesystem::path& part,
                              const TransferOptions& options, const std::atomic<bool>& stop,
                              const ProgressCallback& progress) {
  std::error_code error;
  // The series folder is created first. `open` has no `O_TRUNC`, so an existing .part keeps its
  // bytes and its length becomes the point to resume from.
  std::filesystem::create_directories(part.parent_path(), error);
  if (error) return failed(write_failure(error.value()));
  common::UniqueFd file(::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file.valid()) return failed(write_failure(errno));
  const off_t end = ::lseek(file.get(), 0, SEEK_END);
  if (end < 0) return failed(write_failure(errno));

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failed("Unduhan tidak bisa dimulai.");
  Session session;
  session.easy = easy.get();
  session.fd = file.get();
  session.offset = static_cast<std::uint64_t>(end);
  session.stop = &stop;
  session.progress = &progress;

  std::unique_ptr<curl_slist, ListDeleter> headers;
  // `curl_slist_append` usually returns the same head, so the old pointer is released before
  // `reset` to avoid freeing the list it still heads. On failure the list stays as it was and that
  // line is left out.
  const auto add_header = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown) {
      (void)headers.release();
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  const std::string range = std::to_string(session.offset) + "-";
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // The first address and every redirection are limited to https.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirections);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (!request.referer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, request.referer.c_str());
  if (options.ca_file) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file->c_str());
  // The Range "N-" asks for everything from the bytes on disk onward; a new, empty file sends no
  // Range.
  if (session.offset > 0) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout_ms));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.low_speed_bytes));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_seconds));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferSize);
  // NOSIGNAL keeps libcurl from using signals for timeouts, which it needs when transfers run on
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &session);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &session);
  // Progress must be turned on for the xferinfo callback, and with it the stop check, to run at
  // all.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &session);
  const CURLcode code = curl_easy_perform(e);

  // An empty body never reaches the write callback: its status still decides.
  if (code == CURLE_OK && !session.body_started) begin_body(session);
  // The final count is reported regardless of the interval, unless the run failed or found the
  // file already whole.
  if (session.error.empty() && !session.already_whole) {
    report(session, std::chrono::milliseconds::zero());
  }
  const int close_error = file.close();
  // A set stop flag wins even over a finished fetch, and the result is stopped with the bytes on
  // disk. The next run's Range then meets a 416 whose total equals those bytes, so that run ends
  // complete.
  if (stop.load() && (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OK)) {
    return {TransferOutcome::Kind::stopped, {}, session.offset + session.written};
  }
  if (session.already_whole) return {TransferOutcome::Kind::complete, {}, session.offset};
  if (!session.error.empty()) return failed(session.error);
  if (code != CURLE_OK) return failed(network_failure(code));
  // Data written before a failed close may not be on disk, so a close error fails the download.
  if (close_error) return failed(write_failure(close_error));
  const std::uint64_t size = session.offset + session.written;
  // Only a known size is checked; with total 0, any length passes.
  if (session.total > 0 && size != session.total) return failed("Unduhan tidak lengkap.");
  return {TransferOutcome::Kind::complete, {}, size};
}

}  // namespace sorvani::services::downloads
