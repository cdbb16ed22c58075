#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sorvani::services::http {

class Transfer;

// One libcurl multi handle driven by one thread: every transfer of the service runs in it.
// Other threads hand it work through a queue and wake it with curl_multi_wakeup.
class TransferLoop {
 public:
  TransferLoop();
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  void start(std::shared_ptr<Transfer> transfer);
  void stop(std::shared_ptr<Transfer> transfer);
  void resume(std::shared_ptr<Transfer> transfer);

  // Runs transfers until quit(); then abandons the ones still running.
  void run();
  void quit();

 private:
  enum class Op { Start, Stop, Resume };

  void post(Op op, std::shared_ptr<Transfer> transfer);
  void apply(Op op, const std::shared_ptr<Transfer>& transfer);
  void collect_finished();

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<std::pair<Op, std::shared_ptr<Transfer>>> queue_;
  bool quitting_ = false;
  // Touched by the loop's thread only.
  std::map<CURL*, std::shared_ptr<Transfer>> running_;
};

}  // namespace sorvani::services::http
