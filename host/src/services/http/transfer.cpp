#include "services/http/transfer.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/ascii.hpp"
#include "services/http/transfer_loop.hpp"

namespace sorvani::services::http {

namespace {

constexpr const char* kStopped = "the HTTP service has stopped";

bridge::Reply end_of_body() { return bridge::Reply::data({1}); }

}  // namespace

// What a locked section has decided to tell the page; delivered once the lock is released.
struct Transfer::Outbox {
  HeadCallback on_head;
  std::optional<std::variant<HeadAnswer, std::string>> head;
  ReadCallback reader;
  std::optional<bridge::Reply> read;
  bool resume = false;

  void deliver(const std::shared_ptr<Transfer>& transfer) {
    if (on_head && head) on_head(std::move(*head));
    if (reader && read) reader(std::move(*read));
    if (resume) transfer->loop_->resume(transfer);
  }
};

Transfer::Transfer(std::shared_ptr<TransferLoop> loop, const Request& request,
                   const TransferSettings& settings)
    : loop_(std::move(loop)),
      easy_(curl_easy_init()),
      url_(request.url),
      head_reader_(request.max_redirections > 0) {
  if (!easy_) throw std::runtime_error("cannot start a request to " + request.url);
  for (const std::string& line : header_lines(request, settings.origin, settings.user_agent)) {
    curl_slist* grown = curl_slist_append(header_list_.get(), line.c_str());
    if (!grown) throw std::runtime_error("cannot start a request to " + request.url);
    // The list grows in place; `grown` is its head, a new one only for the first line.
    header_list_.release();
    header_list_.reset(grown);
  }
  CURL* easy = easy_.get();

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.max_redirections > 0 ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirections);
  if (request.connect_timeout_ms) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, *request.connect_timeout_ms);
  }
  if (settings.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file->c_str());
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings.limits.low_speed_bytes);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(settings.limits.low_speed_time.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(settings.limits.transfer_time.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list_.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

  const std::string& method = request.method;
  if (sends_body(request)) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (common::equals_ignoring_case(method, "HEAD")) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (method != "HEAD") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

void Transfer::start() {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || started_) return;
    started_ = true;
  }
  loop_->start(shared_from_this());
}

std::optional<std::string> Transfer::send(HeadCallback on_head) {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return kCancelled;
    if (on_head_ || head_answered_) return "the request was already sent";
    on_head_ = std::move(on_head);
    answer_head(out);
  }
  out.deliver(shared_from_this());
  return std::nullopt;
}

std::optional<std::string> Transfer::read(ReadCallback on_read) {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    if (reader_) return "a read of this body is already waiting";
    reader_ = std::move(on_read);
    answer_read(out);
  }
  out.deliver(shared_from_this());
  return std::nullopt;
}

void Transfer::cancel(bool request_only) {
  Outbox out;
  bool running = false;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || (request_only && head_answered_)) return;
    cancelled_ = true;
    running = started_ && !ended_;
    dropped = buffer_.clear();
    answer_head(out);
    answer_read(out);
  }
  out.deliver(shared_from_this());
  if (running) loop_->stop(shared_from_this());
  if (dropped > 0) loop_->release_memory();
}

bool Transfer::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void Transfer::finished(CURLcode result) {
  {
    std::lock_guard lock(mutex_);
    if (final_url_.empty()) take_final_url();
  }
  if (result == CURLE_OK) return end(std::nullopt);
  std::string detail = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(result);
  end("request to " + url_ + " failed: " + detail);
}

void Transfer::abandoned() { end(kStopped); }

void Transfer::end(std::optional<std::string> failure) {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || ended_) return;
    ended_ = true;
    failure_ = std::move(failure);
    answer_head(out);
    answer_read(out);
  }
  out.deliver(shared_from_this());
}

// Hands the head with the body's first bytes (or the failure) to the waiting sender, once there
// is something to answer and unless that was done already. A failure after the first bytes are
// in is left to the body's reads.
void Transfer::answer_head(Outbox& out) {
  if (head_answered_ || !on_head_) return;
  if (cancelled_) {
    out.head = std::string(kCancelled);
  } else if (failure_ && buffer_.empty()) {
    out.head = *failure_;
  } else if (ended_ || (head_final_ && !buffer_.empty())) {
    HeadAnswer answer{head_reader_.head(), take_chunk(out), false};
    answer.body_ended = ended_ && !failure_ && buffer_.empty();
    answer.head.url = final_url_.empty() ? url_ : final_url_;
    out.head = std::move(answer);
  } else {
    return;
  }
  head_answered_ = true;
  out.on_head = std::move(on_head_);
  on_head_ = nullptr;
}

// Takes the next piece of the buffered body, and resumes a paused transfer that now has room.
std::vector<std::uint8_t> Transfer::take_chunk(Outbox& out) {
  std::vector<std::uint8_t> chunk = buffer_.take(kChunkLimit);
  if (paused_ && buffer_.size() < kBufferLimit) {
    paused_ = false;
    out.resume = true;
  }
  return chunk;
}

// Answers the waiting reader if there is something to answer: buffered bytes, the end of the
// body, or the failure.
void Transfer::answer_read(Outbox& out) {
  if (!reader_) return;
  if (cancelled_) {
    out.read = bridge::Reply::failure(kCancelled);
  } else if (!buffer_.empty()) {
    std::vector<std::uint8_t> chunk = take_chunk(out);
    chunk.push_back(ended_ && !failure_ && buffer_.empty() ? 1 : 0);
    out.read = bridge::Reply::data(std::move(chunk));
  } else if (failure_) {
    out.read = bridge::Reply::failure(*failure_);
  } else if (ended_) {
    out.read = end_of_body();
  } else {
    return;
  }
  out.reader = std::move(reader_);
  reader_ = nullptr;
}

size_t Transfer::header_callback(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->on_header(std::string_view(data, size * count));
}

size_t Transfer::write_callback(char* data, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->on_write(data, size * count);
}

size_t Transfer::on_header(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (cancelled_ || head_final_) return line.size();
  head_final_ = head_reader_.take(line);
  if (head_final_) take_final_url();
  return line.size();
}

// Keeps the address the response came from, after any redirects libcurl followed. Only on the
// loop's thread.
void Transfer::take_final_url() {
  char* url = nullptr;
  curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url);
  if (url) final_url_ = url;
}

size_t Transfer::on_write(const char* data, size_t size) {
  Outbox out;
  size_t taken = size;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return 0;
    // A response whose end of headers did not look final (a redirect libcurl then did not
    // follow) is final once its body arrives.
    if (!head_final_) {
      head_final_ = true;
      take_final_url();
    }
    if (buffer_.size() >= kBufferLimit) {
      paused_ = true;
      taken = CURL_WRITEFUNC_PAUSE;
    } else {
      buffer_.append(data, size);
      answer_head(out);
      answer_read(out);
    }
  }
  out.deliver(shared_from_this());
  return taken;
}

}  // namespace sorvani::services::http
