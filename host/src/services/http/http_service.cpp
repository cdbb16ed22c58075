/*
 * Serves the page's http.* commands. fetch checks the address against the scope and applies any
 * adopted identity. It then builds a Transfer on the shared TransferLoop thread and stores a
 * RequestHandle in the caller's window, up to a per-window limit. send waits for the response
 * head. If more body remains, it swaps the request handle for a BodyHandle, and readBody then
 * drains that handle, closing it at the end. cancel and cancelBody close a handle of the matching
 * kind.
 */
#include "services/http/http_service.hpp"

#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "identity.hpp"
#include "services/http/request.hpp"
#include "services/http/status.hpp"
#include "services/http/transfer.hpp"
#include "services/http/transfer_loop.hpp"

namespace sorvani::services::http {

namespace {

// The page's handle of a request until its head is answered.
struct RequestHandle : Resource {
  explicit RequestHandle(std::shared_ptr<Transfer> transfer) : transfer(std::move(transfer)) {}
  void close() override { transfer->cancel(true); }
  std::shared_ptr<Transfer> transfer;
};

// The page's handle of a response body.
struct BodyHandle : Resource {
  explicit BodyHandle(std::shared_ptr<Transfer> transfer) : transfer(std::move(transfer)) {}
  void close() override { transfer->cancel(false); }
  std::shared_ptr<Transfer> transfer;
};

// The handle of type T that the argument `rid` names, if there is one.
template <typename T>
std::shared_ptr<T> find_handle(const ResourceTable& resources, std::int64_t rid) {
  // An id outside the 32-bit range is refused rather than cast. Otherwise 2^32 + 5 would silently
  // name handle 5.
  if (rid < 0 || rid > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  return resources.get<T>(static_cast<std::uint32_t>(rid));
}

std::string too_many_handles(std::size_t limit) {
  return "Terlalu banyak permintaan HTTP yang masih terbuka di jendela ini (paling banyak " +
         std::to_string(limit) + ").";
}

bridge::Reply invalid_handle(std::int64_t rid) {
  return bridge::Reply::failure("resource id " + std::to_string(rid) + " is invalid");
}

// body_rid is empty when the whole body came with the head, and the page then receives a JSON
// null.
nlohmann::json head_json(const ResponseHead& head, std::optional<std::uint32_t> body_rid) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : head.headers) {
    headers.push_back({octets_as_text(name), octets_as_text(value)});
  }
  return {{"status", head.status},
          {"statusText", octets_as_text(head.status_text)},
          {"url", url_as_text(head.url)},
          {"headers", std::move(headers)},
          {"rid", body_rid ? nlohmann::json(*body_rid) : nlohmann::json(nullptr)}};
}

// The answer of http.send: the head's JSON text after its length (four bytes, big-endian), then
// the body's first bytes and the end marker (1 when they are the whole body, else 0).
bridge::Reply head_reply(const nlohmann::json& head, const std::vector<std::uint8_t>& first_bytes,
                         bool body_ended) {
  const std::string text = bridge::json_text(head);
  const auto length = static_cast<std::uint32_t>(text.size());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + text.size() + first_bytes.size() + 1);
  // Writes the length most significant byte first: a length of 300 becomes 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), first_bytes.begin(), first_bytes.end());
  bytes.push_back(body_ended ? 1 : 0);
  return bridge::Reply::data(std::move(bytes));
}

}  // namespace

HttpOptions HttpOptions::from_environment(permissions::Scope scope) {
  HttpOptions options{std::move(scope), std::string(kProductName) + "/" + kVersion, std::nullopt,
                      HttpLimits{}};
  // An unset or empty SSL_CERT_FILE leaves ca_file unset.
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file && *ca_file) {
    options.ca_file = ca_file;
  }
  return options;
}

HttpService::HttpService(ResourceTable& resources, HttpOptions options)
    : resources_(resources),
      options_(std::move(options)),
      loop_(std::make_shared<TransferLoop>(options_.limits)),
      thread_([loop = loop_] { loop->run(); }) {}

HttpService::~HttpService() {
  // quit comes before join, so run can return and the join can finish.
  loop_->quit();
  thread_.join();
}

bridge::Reply HttpService::fetch(const bridge::Args& args, const bridge::Caller& caller) {
  Request request = parse_request(args);
  // The scope is checked first, so a refused address never gets an identity, a transfer or a
  // handle.
  if (auto refusal = permissions::url_refusal(options_.scope, request.url)) {
    return bridge::Reply::failure(*refusal);
  }
  identities_.apply(request);
  auto transfer = std::make_shared<Transfer>(
      loop_, request,
      TransferSettings{caller.origin, options_.user_agent, options_.ca_file, options_.limits});
  std::size_t limit = options_.limits.handles_per_window;
  auto rid = resources_.add(caller.window_label, std::make_shared<RequestHandle>(transfer), limit);
  // The transfer is started only after its handle is stored. A window already at the limit gets
  // the refusal, and nothing is sent.
  if (!rid) return bridge::Reply::failure(too_many_handles(limit));
  transfer->start();
  return bridge::Reply::json(*rid);
}

void HttpService::send(const bridge::Args& args, const bridge::Responder& respond) {
  std::int64_t rid = args.integer("rid");
  auto request = find_handle<RequestHandle>(resources_, rid);
  if (!request) return respond(invalid_handle(rid));
  // The callback receives the table by reference and the transfer by shared pointer, so the
  // transfer lives until the head is answered.
  ResourceTable& resources = resources_;
  auto transfer = request->transfer;
  auto handle = static_cast<std::uint32_t>(rid);
  auto refusal = transfer->send([&resources, handle, transfer,
                                 respond](std::variant<HeadAnswer, std::string> result) {
    // The request's handle is spent either way (a cancelled one is being closed already); a body
    // with more to read takes its place, unless the page closed it meanwhile.
    const auto* answer = std::get_if<HeadAnswer>(&result);
    // On a failure, or a body that came whole, no handle remains for the page, and the head
    // carries a null rid.
    if (!answer || answer->body_ended) {
      if (!transfer->cancelled()) resources.close(handle);
      if (!answer) return respond(bridge::Reply::failure(std::get<std::string>(result)));
      return respond(head_reply(head_json(answer->head, std::nullopt), answer->first_bytes, true));
    }
    auto body_rid = resources.replace(handle, std::make_shared<BodyHandle>(transfer));
    // An empty result means the page closed the request handle meanwhile. The transfer is then
    // stopped and the page is answered as cancelled.
    if (!body_rid) {
      transfer->cancel(false);
      return respond(bridge::Reply::failure(kCancelled));
    }
    respond(head_reply(head_json(answer->head, body_rid), answer->first_bytes, false));
  });
  // A refusal from send is answered here instead of through the callback.
  if (refusal) respond(bridge::Reply::failure(*refusal));
}

void HttpService::read_body(const bridge::Args& args, const bridge::Responder& respond) {
  std::int64_t rid = args.integer("rid");
  auto body = find_handle<BodyHandle>(resources_, rid);
  if (!body) return respond(invalid_handle(rid));
  ResourceTable& resources = resources_;
  auto handle = static_cast<std::uint32_t>(rid);
  auto transfer = body->transfer;
  auto refusal = transfer->read([&resources, handle, transfer, respond](bridge::Reply reply) {
    // A body read to its end or failed is done with (a cancelled one is being closed already).
    bool done = !reply.ok() || reply.bytes.back() == 1;
    if (done && !transfer->cancelled()) resources.close(handle);
    respond(std::move(reply));
  });
  if (refusal) respond(bridge::Reply::failure(*refusal));
}

template <typename T>
bridge::Reply HttpService::close_handle(const bridge::Args& args) {
  std::int64_t rid = args.integer("rid");
  // The kind must match: http.cancel given a body handle's id answers "invalid" and closes
  // nothing.
  if (!find_handle<T>(resources_, rid)) return invalid_handle(rid);
  resources_.close(static_cast<std::uint32_t>(rid));
  return bridge::Reply::null();
}

void HttpService::adopt_identity(const std::string& origin, OriginIdentity identity) {
  identities_.adopt(origin, std::move(identity));
}

bridge::Reply HttpService::cancel(const bridge::Args& args) {
  return close_handle<RequestHandle>(args);
}

bridge::Reply HttpService::cancel_body(const bridge::Args& args) {
  return close_handle<BodyHandle>(args);
}

// fetch, cancel and cancelBody answer at once. send and readBody pass the responder on and answer
// when the transfer does.
void register_http(bridge::Dispatcher& dispatcher, HttpService& service) {
  using bridge::Args;
  using bridge::Caller;
  using bridge::Responder;
  dispatcher.add("http.fetch",
                 [&service](const Args& args, const Caller& caller, Responder respond) {
                   respond(service.fetch(args, caller));
                 });
  dispatcher.add("http.send", [&service](const Args& args, const Caller&, Responder respond) {
    service.send(args, respond);
  });
  dispatcher.add("http.readBody", [&service](const Args& args, const Caller&, Responder respond) {
    service.read_body(args, respond);
  });
  dispatcher.add("http.cancel", [&service](const Args& args, const Caller&, Responder respond) {
    respond(service.cancel(args));
  });
  dispatcher.add("http.cancelBody", [&service](const Args& args, const Caller&, Responder respond) {
    respond(service.cancel_body(args));
  });
}

}  // namespace sorvani::services::http
