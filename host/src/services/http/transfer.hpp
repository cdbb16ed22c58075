#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/reply.hpp"
#include "services/http/body_buffer.hpp"
#include "services/http/limits.hpp"
#include "services/http/request.hpp"
#include "services/http/response_head.hpp"

namespace sorvani::services::http {

class TransferLoop;

// The failure of a request or body read that the page cancelled.
inline constexpr const char* kCancelled = "the request was cancelled";

// The final response's head with the body's first bytes, as the page's send is answered.
struct HeadAnswer {
  ResponseHead head;
  std::vector<std::uint8_t> first_bytes;
  // Whether the first bytes are the whole body.
  bool body_ended = false;
};

struct TransferSettings {
  std::string origin;
  std::string user_agent;
  std::optional<std::string> ca_file;
  HttpLimits limits;
};

// One request and its response body, shared between the page's handles and the transfer loop.
// The page's side (send, read, cancel) may run on any thread; libcurl's callbacks run on the
// loop's thread. Callbacks to the page are never made with the lock held.
class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  using HeadCallback = std::function<void(std::variant<HeadAnswer, std::string>)>;
  using ReadCallback = std::function<void(bridge::Reply)>;

  // The most one read answers.
  static constexpr std::size_t kChunkLimit = 1 << 20;
  // Pauses the transfer while this much of the body waits to be read: one read's worth, which
  // the network refills while the page takes the read before.
  static constexpr std::size_t kBufferLimit = kChunkLimit;

  Transfer(std::shared_ptr<TransferLoop> loop, const Request& request,
           const TransferSettings& settings);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Starts the request on the transfer loop. The response is taken in from then on, whether or
  // not the page is waiting for it yet.
  void start();

  // `on_head` gets the final response's head together with the body's first bytes (all of the
  // body that is in by then, up to kChunkLimit), once the body's first bytes or its end are in;
  // or the failure text. Answers a refusal when a send is already waiting or the request was
  // cancelled.
  std::optional<std::string> send(HeadCallback on_head);

  // `on_read` gets the next piece of the body followed by one marker byte (1 at the end of the
  // body, else 0), as soon as there is one; or the failure. Answers a refusal, without calling
  // `on_read`, while another read is waiting.
  std::optional<std::string> read(ReadCallback on_read);

  // Ends the transfer at any stage; a waiting send or read fails. With `request_only`, does
  // nothing once the head has been answered (the body then belongs to its own handle).
  void cancel(bool request_only);

  // The loop's side.
  CURL* easy() const { return easy_.get(); }
  bool cancelled() const;
  void finished(CURLcode result);
  void abandoned();

 private:
  struct Outbox;

  static size_t header_callback(char* data, size_t size, size_t count, void* self);
  static size_t write_callback(char* data, size_t size, size_t count, void* self);
  size_t on_header(std::string_view line);
  void take_final_url();
  size_t on_write(const char* data, size_t size);
  void end(std::optional<std::string> failure);
  void answer_head(Outbox& out);
  void answer_read(Outbox& out);
  std::vector<std::uint8_t> take_chunk(Outbox& out);

  struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };

  std::shared_ptr<TransferLoop> loop_;
  std::unique_ptr<CURL, EasyCleanup> easy_;
  std::unique_ptr<curl_slist, ListCleanup> header_list_;
  std::string url_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  mutable std::mutex mutex_;
  bool started_ = false;
  // Whether the final response's head is in, and the address it came from, read on the loop's
  // thread, which alone may use the easy handle while the transfer runs.
  bool head_final_ = false;
  std::string final_url_;
  bool head_answered_ = false;
  bool ended_ = false;
  bool cancelled_ = false;
  bool paused_ = false;
  std::optional<std::string> failure_;
  HeadCallback on_head_;
  ReadCallback reader_;
  HeadReader head_reader_;
  BodyBuffer buffer_;
};

}  // namespace sorvani::services::http
