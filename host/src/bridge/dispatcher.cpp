#include "bridge/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace sorvani::bridge {

Dispatcher::Dispatcher(std::string embedded_origin)
    : embedded_origin_(std::move(embedded_origin)) {}

void Dispatcher::add(std::string name, Handler handler) {
  commands_.insert_or_assign(std::move(name), Entry{std::move(handler), false});
}

void Dispatcher::add_own(std::string name, Handler handler) {
  commands_.insert_or_assign(std::move(name), Entry{std::move(handler), true});
}

void Dispatcher::set_authoriser(Authoriser authoriser) { authoriser_ = std::move(authoriser); }

bool Dispatcher::is_embedded_origin(std::string_view origin) const {
  return !origin.empty() && origin == embedded_origin_;
}

void Dispatcher::close() {
  closed_ = true;
  // Moved out first: a handler's destruction (a worker joining) must not see a half-cleared map.
  auto commands = std::move(commands_);
  commands_.clear();
  commands.clear();
}

void Dispatcher::dispatch(std::string_view command, const Json& args, const Caller& caller,
                          Responder respond) const {
  if (closed_) {
    respond(Reply::failure("the application is closing"));
    return;
  }
  if (!is_embedded_origin(caller.origin)) {
    respond(Reply::failure("calls from origin '" + caller.origin + "' are not allowed"));
    return;
  }
  // Everything but the host's own commands passes the permission table first, so an operation
  // the table does not grant is refused by name whether or not this host offers it.
  auto it = commands_.find(command);
  const bool own = it != commands_.end() && it->second.own;
  if (!own) {
    std::optional<std::string> refusal =
        authoriser_ ? authoriser_(caller, command)
                    : std::optional<std::string>(std::string(command) + " not allowed");
    if (refusal) {
      respond(Reply::failure(*refusal));
      return;
    }
  }
  if (it == commands_.end()) {
    respond(Reply::failure("command " + std::string(command) + " not found"));
    return;
  }
  const Entry& entry = it->second;
  // The call is answered exactly once: a handler that throws before replying answers its failure,
  // and one whose every copy of the responder goes without a reply (work dropped at shutdown, a
  // dialog still open at exit) answers kUnansweredText, which also releases what `respond` holds.
  struct Call {
    explicit Call(Responder responder) : respond(std::move(responder)) {}
    Responder respond;
    std::atomic<bool> answered = false;
    ~Call() {
      if (answered) return;
      // Nothing is left to tell of a delivery that fails here; the call then stays unanswered.
      try {
        respond(Reply::failure(kUnansweredText));
      } catch (...) {
      }
    }
  };
  auto call = std::make_shared<Call>(respond);
  Responder once = [call](Reply reply) {
    if (call->answered.exchange(true)) return;
    call->respond(std::move(reply));
  };
  try {
    Args parsed(command, args);
    entry.handler(parsed, caller, once);
  } catch (const std::exception& error) {
    once(Reply::failure(error.what()));
  }
}

}  // namespace sorvani::bridge
