/*
 * Runs every HTTP transfer on one libcurl multi handle driven by the thread that calls run().
 * Other threads only queue Start, Stop or Resume with a transfer, or set a flag, under the mutex,
 * then wake the loop with curl_multi_wakeup. Each pass of run() applies the queued work, lets
 * libcurl move data, hands finished transfers their result, optionally trims the allocator, and
 * then waits. running_ holds a shared pointer to each transfer whose easy handle is in the multi
 * handle, which keeps it alive until the handle is taken out.
 */
#include "services/http/transfer_loop.hpp"

#include <malloc.h>

#include <stdexcept>

#include "services/http/transfer.hpp"

namespace sorvani::services::http {

TransferLoop::CurlLibrary::CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }

TransferLoop::CurlLibrary::~CurlLibrary() { curl_global_cleanup(); }

// If the multi handle cannot be made, the throw still runs curl_'s destructor, because that member
// is already fully built.
TransferLoop::TransferLoop(const HttpLimits& limits) : multi_(curl_multi_init()) {
  if (!multi_) throw std::runtime_error("cannot start the HTTP service");
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, limits.connections_per_host);
  curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, limits.connections_total);
}

TransferLoop::~TransferLoop() { curl_multi_cleanup(multi_); }

void TransferLoop::start(std::shared_ptr<Transfer> transfer) {
  post(Op::Start, std::move(transfer));
}

void TransferLoop::stop(std::shared_ptr<Transfer> transfer) { post(Op::Stop, std::move(transfer)); }

void TransferLoop::resume(std::shared_ptr<Transfer> transfer) {
  post(Op::Resume, std::move(transfer));
}

void TransferLoop::release_memory() {
  {
    std::lock_guard lock(mutex_);
    release_memory_ = true;
  }
  // The wakeup ends a curl_multi_poll that is waiting, so the flag is seen at once and not only
  // after the one-second timeout.
  curl_multi_wakeup(multi_);
}

void TransferLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  curl_multi_wakeup(multi_);
}

// A moved-from shared_ptr is null, so the check below finds a transfer only when the queue refused
// it because the loop is quitting.
void TransferLoop::post(Op op, std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    if (!quitting_) {
      queue_.emplace_back(op, std::move(transfer));
    }
  }
  // A transfer started after the loop has ended gets its answer at once.
  if (transfer && op == Op::Start) transfer->abandoned();
  curl_multi_wakeup(multi_);
}

// Runs on the loop's thread only, so running_ needs no lock here.
void TransferLoop::apply(Op op, const std::shared_ptr<Transfer>& transfer) {
  CURL* easy = transfer->easy();
  auto found = running_.find(easy);
  switch (op) {
    case Op::Start:
      // A duplicate Start, or one for a transfer cancelled before the loop reached it, is dropped
      // without an answer.
      if (found != running_.end() || transfer->cancelled()) return;
      if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        transfer->abandoned();
        return;
      }
      running_.emplace(easy, transfer);
      return;
    case Op::Stop:
      // Stop takes the handle out without calling finished(), so the transfer gets no result from
      // the loop.
      if (found == running_.end()) return;
      curl_multi_remove_handle(multi_, easy);
      running_.erase(found);
      return;
    case Op::Resume:
      // Resume reaches only a running handle; for one that has finished or stopped it does
      // nothing.
      if (found != running_.end()) curl_easy_pause(easy, CURLPAUSE_CONT);
      return;
  }
}

void TransferLoop::collect_finished() {
  int left = 0;
  // Only messages for handles still in running_ count; a handle stopped earlier in the same pass
  // is skipped.
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    CURLcode result = message->data.result;
    auto found = running_.find(easy);
    if (found == running_.end()) continue;
    // The transfer is moved out before its entry is erased, so it stays alive through finished().
    std::shared_ptr<Transfer> transfer = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    transfer->finished(result);
  }
}

void TransferLoop::run() {
  for (;;) {
    std::vector<std::pair<Op, std::shared_ptr<Transfer>>> work;
    bool release_memory = false;
    {
      std::lock_guard lock(mutex_);
      // Quitting wins over any work still queued, which the code after the loop answers.
      if (quitting_) break;
      work.swap(queue_);
      std::swap(release_memory, release_memory_);
    }
    for (const auto& [op, transfer] : work) apply(op, transfer);
    work.clear();
    int active = 0;
    curl_multi_perform(multi_, &active);
    collect_finished();
    // The trim comes after the work queued with the request has been applied, as release_memory()
    // promises.
    if (release_memory) malloc_trim(0);
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  std::vector<std::pair<Op, std::shared_ptr<Transfer>>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(queue_);
  }
  for (auto& [easy, transfer] : running_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->abandoned();
  }
  running_.clear();
  // Only a queued Start is owed an answer; a queued Stop or Resume needs nothing.
  for (const auto& [op, transfer] : left) {
    if (op == Op::Start) transfer->abandoned();
  }
}

}  // namespace sorvani::services::http
