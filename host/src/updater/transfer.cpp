/*
 * Runs one libcurl transfer for the updater. perform_get refuses non-https addresses, allows
 * https-only redirects, and sets timeouts, a byte limit and a cancellation check. It then streams
 * the body through a BodyWriter. https_get collects the body in memory, while https_download
 * writes it to a descriptor; both share the same limits and map failures to UpdateError. The HTTP
 * status is returned without being judged, so callers decide which codes count as success.
 */
#include "updater/transfer.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "common/unique_fd.hpp"
#include "updater/error.hpp"

namespace sorvani::updater {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than one byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

// One deleter serves all three libcurl handle kinds through overloads, so each unique_ptr frees
// its handle with the matching call.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Uses libcurl's own URL parser, so the scheme check agrees with what curl will fetch. An address
// it cannot parse counts as not https.
bool is_https(const std::string& url) {
  std::unique_ptr<CURLU, CurlDeleter> parsed(curl_url());
  char* scheme = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    return false;
  }
  bool https = std::string_view(scheme) == "https";
  curl_free(scheme);
  return https;
}

// Where the body goes as it arrives; false stops the transfer.
using BodyWriter = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Shared with take_body through CURLOPT_WRITEDATA; `received` counts bytes across every callback
// of one transfer.
struct BodyTarget {
  const BodyWriter* write;
  std::uint64_t limit;
  std::uint64_t received = 0;
  bool too_large = false;
};

// Returning anything other than `length` makes libcurl abort with a write error; too_large lets
// perform_get tell that the limit was the cause.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<BodyTarget*>(target);
  std::size_t length = size * count;
  // Subtracting avoids overflow because received never exceeds limit. With limit 100, received 90
  // and a 20-byte chunk, 20 > 10 sets too_large.
  if (length > body->limit - body->received) {
    body->too_large = true;
    return 0;
  }
  body->received += length;
  // A writer that answers false also ends the transfer with curl's write error.
  return (*body->write)(reinterpret_cast<const std::uint8_t*>(data), length) ? length : 0;
}

// For example, 1048576 gives "1 MiB" and 1500000 gives "1500000 bytes".
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMebibyte = 1 << 20;
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// libcurl calls this repeatedly during the transfer; a nonzero answer aborts it with
// CURLE_ABORTED_BY_CALLBACK. The progress counts are ignored.
int check_cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

long perform_get(const std::string& url, const char* accept, const std::string& user_agent,
                 const std::atomic<bool>& cancelled, std::uint64_t max_body,
                 const BodyWriter& write) {
  if (!is_https(url)) throw UpdateError("the updater only fetches https addresses: " + url);
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw UpdateError("the HTTP client could not be created");
  // The header list must outlive curl_easy_perform; the unique_ptr holds it until the function
  // returns.
  std::unique_ptr<curl_slist, CurlDeleter> headers(
      curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str()));

  BodyTarget body{&write, max_body};
  // libcurl fills this on failure; when it stays empty, the generic text from curl_easy_strerror
  // is used instead.
  char error[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // Restricts both the first request and every redirect to https.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
  // An empty string accepts every encoding libcurl supports; take_body counts the decoded bytes it
  // is handed against the limit.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  // Keeps libcurl from using signals for timeouts, which matters when transfers run on worker
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // A body announced as too large is refused before it is read.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  // Progress callbacks are off by default; enabling them is what makes check_cancelled run.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancelled);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);
  // An empty SSL_CERT_FILE is ignored and libcurl's default CA store stays in use.
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file && *ca_file) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file);
  }

  CURLcode result = curl_easy_perform(handle);
  // Cancellation is tested first so that it is never reported as some other failure.
  if (result == CURLE_ABORTED_BY_CALLBACK) throw UpdateError("the update transfer was cancelled");
  // An overflow found in take_body surfaces as a write error, so it is checked before the generic
  // failure.
  if (body.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    throw UpdateError("the answer from " + url + " is larger than " + size_text(max_body));
  }
  if (result != CURLE_OK) {
    throw UpdateError(*error ? std::string(error) : std::string(curl_easy_strerror(result)));
  }
  // Any status, including 404, returns normally; it stays 0 when no response code was received.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

HttpAnswer https_get(const std::string& url, const char* accept, const std::string& user_agent,
                     const std::atomic<bool>& cancelled, std::uint64_t max_body) {
  HttpAnswer answer;
  // Appends chunk by chunk; the limit in take_body bounds the vector's size.
  BodyWriter keep = [&answer](const std::uint8_t* data, std::size_t size) {
    answer.body.insert(answer.body.end(), data, data + size);
    return true;
  };
  answer.status = perform_get(url, accept, user_agent, cancelled, max_body, keep);
  return answer;
}

long https_download(const std::string& url, const char* accept, const std::string& user_agent,
                    const std::atomic<bool>& cancelled, std::uint64_t max_body, int fd) {
  // Any nonzero result from write_all stops the transfer. The descriptor is left open.
  BodyWriter write = [fd](const std::uint8_t* data, std::size_t size) {
    return common::write_all(fd, data, size) == 0;
  };
  return perform_get(url, accept, user_agent, cancelled, max_body, write);
}

}  // namespace sorvani::updater
