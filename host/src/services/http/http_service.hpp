#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bridge/dispatcher.hpp"
#include "permissions/permissions.hpp"
#include "services/http/limits.hpp"
#include "services/http/origin_identity.hpp"
#include "services/resources/resource_table.hpp"

namespace sorvani::services::http {

class TransferLoop;

struct HttpOptions {
  // The addresses requests may go to.
  permissions::Scope scope;
  // Sent when the caller gives no User-Agent.
  std::string user_agent;
  // Certificate authorities to trust instead of the system's.
  std::optional<std::string> ca_file;
  HttpLimits limits;

  // The product's user agent, and the CA file named by SSL_CERT_FILE when that is set.
  static HttpOptions from_environment(permissions::Scope scope);
};

// The page's HTTP client. Requests run on a thread of their own, all in one libcurl multi
// handle, so the calling thread never waits for the network; many may be in flight and each can
// be cancelled at any stage without disturbing the others. The page holds requests and bodies as
// handles of its window in `resources`, at most `limits.handles_per_window` at once; closing them
// (the window showing a new document closes all of them) ends their transfers. `resources` must
// outlive the service.
class HttpService {
 public:
  HttpService(ResourceTable& resources, HttpOptions options);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // http.fetch {method, url, headers, body, maxRedirections, connectTimeout} → the request's
  // handle. The request starts at once, so the network works while the page asks for the head;
  // a URL outside the scope, or one request too many for the caller's window, is refused here,
  // before anything is sent.
  bridge::Reply fetch(const bridge::Args& args, const bridge::Caller& caller);
  // http.send {rid} → bytes: the length of the head's JSON text (four bytes, big-endian), the
  // head {status, statusText, url, headers, rid (the body's handle, null when the body is all
  // here)}, the body's first bytes and the end marker (1 when they are the whole body). Answered
  // once the final response's head and the body's first bytes (or its end) are in, so a small
  // body needs no read of its own.
  void send(const bridge::Args& args, const bridge::Responder& respond);
  // http.readBody {rid} → the next bytes of the body followed by one marker byte (1 at the end).
  void read_body(const bridge::Args& args, const bridge::Responder& respond);
  // http.cancel {rid} and http.cancelBody {rid} → null.
  bridge::Reply cancel(const bridge::Args& args);
  bridge::Reply cancel_body(const bridge::Args& args);

  // From now on, requests to `origin` carry the identity of a browser that passed its check.
  void adopt_identity(const std::string& origin, OriginIdentity identity);

 private:
  template <typename T>
  bridge::Reply close_handle(const bridge::Args& args);

  ResourceTable& resources_;
  HttpOptions options_;
  OriginIdentities identities_;
  std::shared_ptr<TransferLoop> loop_;
  std::thread thread_;
};

// Adds http.fetch, http.send, http.readBody, http.cancel and http.cancelBody. The service must
// outlive the dispatcher.
void register_http(bridge::Dispatcher& dispatcher, HttpService& service);

}  // namespace sorvani::services::http
