#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace sorvani::shell {

// Hands tasks to the GTK main loop. Everything that may outlive the shell (a responder held by a
// worker thread, a transfer finishing at shutdown) posts through a shared MainThread, so a task
// never runs on the calling thread, and none runs once the loop has ended.
class MainThread : public std::enable_shared_from_this<MainThread> {
 public:
  // Queues `task` on the default main context. Callable from any thread; after close() it is
  // dropped without running.
  void post(std::function<void()> task);

  // Ends posting: tasks still queued are dropped when their turn comes. Main thread only.
  void close() { open_ = false; }
  bool open() const { return open_; }

 private:
  std::atomic<bool> open_ = true;
};

// Shares `object` so that its last owner, on whichever thread, hands it to `post` to be let go on
// the main thread. The posted task owns it: a task dropped unrun (after the loop ended) lets it go
// where it is dropped, never leaks it.
template <typename T, typename Post>
std::shared_ptr<T> released_through(Post post, std::unique_ptr<T> object) {
  return std::shared_ptr<T>(object.release(), [post = std::move(post)](T* last) {
    post([owned = std::shared_ptr<T>(last)] {});
  });
}

}  // namespace sorvani::shell
