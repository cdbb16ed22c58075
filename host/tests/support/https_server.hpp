#pragma once

// An HTTPS server on 127.0.0.1 for tests, with a throw-away self-signed certificate made at
// start-up. Add routes through server(), then start(); point SSL_CERT_FILE at ca_file() so the
// host trusts it. HeadCapture answers one connection with the same certificate and keeps the
// request exactly as it came over the wire.

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace sorvani::testing {

class HttpsServer {
 public:
  HttpsServer();
  // Releases held handlers, then stops.
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  httplib::Server& server() { return *server_; }
  SSL_CTX* ssl_context() const { return server_->ssl_context(); }
  void start();

  int port() const { return port_; }
  // "https://127.0.0.1:<port><path>"
  std::string url(std::string_view path) const;
  // The certificate to trust, as a PEM file.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // For handlers that must stall: hold() blocks until release() (or the server stops).
  void hold();
  void release();

 private:
  TempDir dir_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = -1;

  std::mutex mutex_;
  std::condition_variable released_changed_;
  bool released_ = false;
};

// Accepts one TLS connection on a port of its own, answers its request with `answer` (by default
// an empty 200 with "Connection: close"), and keeps the request as sent.
class HeadCapture {
 public:
  static constexpr std::string_view kEmptyAnswer =
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

  explicit HeadCapture(SSL_CTX* context, std::string answer = std::string(kEmptyAnswer));
  ~HeadCapture();
  HeadCapture(const HeadCapture&) = delete;
  HeadCapture& operator=(const HeadCapture&) = delete;

  // "https://127.0.0.1:<port><path>"
  std::string url(std::string_view path) const;

  struct Captured {
    // The request line and the header lines in their order, without line ends.
    std::vector<std::string> head;
    std::string body;
  };
  // Waits for the exchange to end (10 seconds at most).
  const Captured& request();

 private:
  void serve(SSL_CTX* context);

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  Captured captured_;
  std::thread thread_;
};

}  // namespace sorvani::testing
