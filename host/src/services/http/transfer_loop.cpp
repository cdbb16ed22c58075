#include "services/http/transfer_loop.hpp"

#include <stdexcept>

#include "services/http/transfer.hpp"

namespace sorvani::services::http {

TransferLoop::TransferLoop() : multi_(curl_multi_init()) {
  if (!multi_) throw std::runtime_error("cannot start the HTTP service");
}

TransferLoop::~TransferLoop() { curl_multi_cleanup(multi_); }

void TransferLoop::start(std::shared_ptr<Transfer> transfer) {
  post(Op::Start, std::move(transfer));
}

void TransferLoop::stop(std::shared_ptr<Transfer> transfer) { post(Op::Stop, std::move(transfer)); }

void TransferLoop::resume(std::shared_ptr<Transfer> transfer) {
  post(Op::Resume, std::move(transfer));
}

void TransferLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  curl_multi_wakeup(multi_);
}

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

void TransferLoop::apply(Op op, const std::shared_ptr<Transfer>& transfer) {
  CURL* easy = transfer->easy();
  auto found = running_.find(easy);
  switch (op) {
    case Op::Start:
      if (found != running_.end() || transfer->cancelled()) return;
      if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        transfer->abandoned();
        return;
      }
      running_.emplace(easy, transfer);
      return;
    case Op::Stop:
      if (found == running_.end()) return;
      curl_multi_remove_handle(multi_, easy);
      running_.erase(found);
      return;
    case Op::Resume:
      if (found != running_.end()) curl_easy_pause(easy, CURLPAUSE_CONT);
      return;
  }
}

void TransferLoop::collect_finished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    CURLcode result = message->data.result;
    auto found = running_.find(easy);
    if (found == running_.end()) continue;
    std::shared_ptr<Transfer> transfer = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    transfer->finished(result);
  }
}

void TransferLoop::run() {
  for (;;) {
    std::vector<std::pair<Op, std::shared_ptr<Transfer>>> work;
    {
      std::lock_guard lock(mutex_);
      if (quitting_) break;
      work.swap(queue_);
    }
    for (const auto& [op, transfer] : work) apply(op, transfer);
    int active = 0;
    curl_multi_perform(multi_, &active);
    collect_finished();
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
  for (const auto& [op, transfer] : left) {
    if (op == Op::Start) transfer->abandoned();
  }
}

}  // namespace sorvani::services::http
