#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "services/http/limits.hpp"

namespace sorvani::services::http {

class Transfer;

// One libcurl multi handle driven by one thread: every transfer of the service runs in it.
// Other threads hand it work through a queue and wake it with curl_multi_wakeup. Every transfer
// holds the loop, which keeps libcurl initialised until the last of them is gone, in whatever
// order the service and the page's handles end.
class TransferLoop {
 public:
  // Holds at most `limits`' connections to a host and in all.
  explicit TransferLoop(const HttpLimits& limits);
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  void start(std::shared_ptr<Transfer> transfer);
  void stop(std::shared_ptr<Transfer> transfer);
  void resume(std::shared_ptr<Transfer> transfer);
  // Asks for the memory that the process's allocator keeps free to go back to the system, once
  // the work queued before has been done: dropped bodies leave it in the allocator otherwise.
  void release_memory();

  // Runs transfers until quit(); then abandons the ones still running.
  void run();
  void quit();

 private:
  enum class Op { Start, Stop, Resume };

  struct CurlLibrary {
    CurlLibrary();
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;
  };

  void post(Op op, std::shared_ptr<Transfer> transfer);
  void apply(Op op, const std::shared_ptr<Transfer>& transfer);
  void collect_finished();

  // Initialised first and cleaned up last.
  CurlLibrary curl_;
  CURLM* multi_;
  std::mutex mutex_;
  std::vector<std::pair<Op, std::shared_ptr<Transfer>>> queue_;
  bool quitting_ = false;
  bool release_memory_ = false;
  // Touched by the loop's thread only.
  std::map<CURL*, std::shared_ptr<Transfer>> running_;
};

}  // namespace sorvani::services::http
