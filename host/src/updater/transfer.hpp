#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvani::updater {

struct HttpAnswer {
  long status = 0;
  std::vector<std::uint8_t> body;
};

// GET of an https address, redirects followed (https only), the body read in full. Trusts the
// CA file named by SSL_CERT_FILE when that is set. Blocks: call it off the main thread. Throws
// UpdateError on a refused address, a network failure, a body larger than `max_body` bytes, or
// when `cancelled` turns true.
HttpAnswer https_get(const std::string& url, const char* accept, const std::string& user_agent,
                     const std::atomic<bool>& cancelled, std::uint64_t max_body);

// The same GET with the body written to the file descriptor `fd` as it arrives; answers the
// status.
long https_download(const std::string& url, const char* accept, const std::string& user_agent,
                    const std::atomic<bool>& cancelled, std::uint64_t max_body, int fd);

}  // namespace sorvani::updater
