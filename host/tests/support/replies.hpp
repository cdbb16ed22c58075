#pragma once

// Waiting for command replies, which may arrive later and on another thread.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.hpp"
#include "identity.hpp"

namespace sorvani::testing {

using sorvani::kEmbeddedOrigin;

// Catches the one reply of a call.
class PendingReply {
 public:
  bridge::Responder responder() const {
    return [state = state_](bridge::Reply reply) {
      std::lock_guard lock(state->mutex);
      state->reply = std::move(reply);
      state->changed.notify_all();
    };
  }

  bool answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->reply.has_value();
  }

  // The reply, or a failure saying none came in time.
  bridge::Reply wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, timeout, [&] { return state_->reply.has_value(); })) {
      return bridge::Reply::failure("no reply in time");
    }
    return *state_->reply;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<bridge::Reply> reply;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Starts a call of the main window's embedded page; the reply comes through the result.
inline PendingReply start_call(const bridge::Dispatcher& dispatcher, std::string_view command,
                               const nlohmann::json& args) {
  PendingReply pending;
  dispatcher.dispatch(command, args, bridge::Caller{"main", kEmbeddedOrigin}, pending.responder());
  return pending;
}

// Runs a call of the main window's embedded page and waits for its reply.
inline bridge::Reply call(const bridge::Dispatcher& dispatcher, std::string_view command,
                          const nlohmann::json& args) {
  return start_call(dispatcher, command, args).wait();
}

}  // namespace sorvani::testing
