#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/services/services.hpp"
#include "bridge/limits.hpp"
#include "identity.hpp"

namespace sorvani::app {

void register_event_commands(ServiceContext& context) {
  shell::Shell& shell = context.shell;
  // Events reach the page's receiver of host events, which keeps the callbacks; the host only hands
  // out listener numbers, so stopping to listen needs nothing here.
  auto next_listener = std::make_shared<std::atomic<std::uint64_t>>(0);
  context.dispatcher.add(
      "event.listen",
      [next_listener](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        args.string("event");
        r(bridge::Reply::json(++*next_listener));
      });
  context.dispatcher.add("event.unlisten",
                         [](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
                           args.string("event");
                           args.integer("id");
                           r(bridge::Reply::null());
                         });
  // Hands the page's event to `window` when it is open; a payload too large is refused.
  auto emit_to = [](shell::Window* window, const bridge::Args& args, const bridge::Responder& r) {
    std::string event = args.string("event");
    nlohmann::json payload = args.value("payload");
    if (auto refusal = bridge::payload_refusal(event, payload)) {
      return r(bridge::Reply::failure(*refusal));
    }
    if (window) window->emit(event, payload);
    r(bridge::Reply::null());
  };
  context.dispatcher.add(
      "event.emit",
      [&shell, emit_to](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        emit_to(shell.window(kMainWindow), args, r);
      });
  context.dispatcher.add(
      "event.emitTo",
      [&shell, emit_to](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        emit_to(shell.window(args.string("target")), args, r);
      });
}

}  // namespace sorvani::app
