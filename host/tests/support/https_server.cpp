/*
 * Test HTTPS servers on loopback. Each HttpsServer makes a fresh P-256 key and a self-signed
 * certificate, writes the certificate as PEM into its own temporary folder for clients to trust,
 * and hands both to an httplib SSLServer, which start() binds to a free port and runs on a thread.
 * hold() and release() share a mutex-guarded flag, so handlers can stall until the test or the
 * destructor lets them go. HeadCapture accepts one TLS connection on a thread. It reads the
 * request head line by line and then Content-Length bytes of body, and writes its fixed answer.
 */
#include "support/https_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "common/ascii.hpp"

namespace sorvani::testing {

namespace {

// Setup failures throw with a "test certificate:" prefix and the name of the step that failed.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  // X509_add_ext adds a copy, so the extension made here is freed once it has been added.
  check(extension && X509_add_ext(cert, extension, -1), "extension");
  X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1 and localhost, valid from an hour ago for a day.
X509* make_certificate(EVP_PKEY* key) {
  X509* cert = X509_new();
  check(cert, "allocation");
  // Version field 2 means X.509 v3, which extensions need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour back, so a client clock that runs a little behind still accepts the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes the certificate self-signed.
  X509_set_issuer_name(cert, name);
  // CA:TRUE lets this same certificate act as the trust anchor in ca.pem.
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  // Clients match the host against the subject alternative names, so both the IP and localhost are
  // listed there.
  add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  check(X509_sign(cert, key, EVP_sha256()) > 0, "signature");
  return cert;
}

void write_pem(const std::filesystem::path& path, X509* cert) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file, "file");
  bool written = PEM_write_X509(file, cert) == 1;
  // The file is closed before the result is checked, so the handle is released even when writing
  // failed.
  std::fclose(file);
  check(written, "PEM");
}

}  // namespace

// dir_ is declared before ca_file_, so the folder exists when the PEM path is formed inside it.
HttpsServer::HttpsServer() : ca_file_(dir_.path() / "ca.pem") {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  check(key, "key");
  X509* cert = make_certificate(key);
  write_pem(ca_file_, cert);
  server_ = std::make_unique<httplib::SSLServer>(cert, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  check(server_->is_valid(), "server context");
  // Enough workers for many requests held at once.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
}

HttpsServer::~HttpsServer() {
  // Handlers blocked in hold() must be released first; otherwise stopping the server could wait on
  // a worker that never returns.
  release();
  // The thread is only joinable after start(); a server that was never started has nothing to
  // stop.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

void HttpsServer::start() {
  // bind_to_any_port picks a free port and returns a negative number when binding fails.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server whose accept loop runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string HttpsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpsServer::hold() {
  std::unique_lock lock(mutex_);
  // released_ is never set back to false, so once release() has run, every later hold() returns at
  // once.
  released_changed_.wait(lock, [this] { return released_; });
}

void HttpsServer::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  released_changed_.notify_all();
}

// The zeroed address has port 0, so the kernel picks a free port; getsockname then reads that port
// back into address.
HeadCapture::HeadCapture(SSL_CTX* context, std::string answer) : answer_(std::move(answer)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("head capture: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The serving thread starts at once, so a client can connect as soon as the constructor returns.
  thread_ = std::thread([this, context] { serve(context); });
}

HeadCapture::~HeadCapture() {
  // serve() ends on its own within its poll and read timeouts, so this join cannot wait without
  // bound.
  if (thread_.joinable()) thread_.join();
  close(listener_);
}

std::string HeadCapture::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

const HeadCapture::Captured& HeadCapture::request() {
  // Joining first means captured_ is complete and no longer being written; later calls just return
  // it.
  if (thread_.joinable()) thread_.join();
  return captured_;
}

void HeadCapture::serve(SSL_CTX* context) {
  pollfd waiting{listener_, POLLIN, 0};
  // Up to 10 seconds are allowed for a client to connect; otherwise nothing is captured.
  if (poll(&waiting, 1, 10000) != 1) return;
  int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return;
  timeval timeout{10, 0};
  // The receive timeout makes a stalled client end the read loop after 10 seconds instead of
  // blocking forever.
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, connection);
  std::string received;
  std::size_t head_end = std::string::npos;
  std::size_t body_size = 0;
  char buffer[16384];
  if (SSL_accept(ssl) == 1) {
    for (;;) {
      // The loop stops once the head and its whole body are in: with the blank line at 100 and
      // Content-Length 20, it stops at 124 bytes.
      if (head_end != std::string::npos && received.size() >= head_end + 4 + body_size) break;
      int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, n);
      // Header lines are parsed only on the read that first finds the blank line; later reads just
      // append body bytes.
      if (head_end != std::string::npos ||
          (head_end = received.find("\r\n\r\n")) == std::string::npos)
        continue;
      std::size_t start = 0;
      while (start < head_end) {
        std::size_t end = received.find("\r\n", start);
        std::string line = received.substr(start, end - start);
        captured_.head.push_back(line);
        // "Content-Length:" is 15 characters and matched ignoring case; stoul skips the space that
        // follows it.
        if (line.size() > 15 &&
            common::equals_ignoring_case(std::string_view(line).substr(0, 15), "Content-Length:"))
          body_size = std::stoul(line.substr(15));
        start = end + 2;
      }
    }
    // The body is cut at Content-Length, so any extra bytes are dropped; if fewer arrived, substr
    // keeps only what is there.
    if (head_end != std::string::npos) captured_.body = received.substr(head_end + 4, body_size);
    // The answer is sent whenever the handshake succeeded, even when reading ended early.
    SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  close(connection);
}

}  // namespace sorvani::testing
