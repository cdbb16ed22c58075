/*
 * Registers resources.close, which closes the handle the page names and answers null, or a failure
 * naming the number.
 */
#include "services/resources/resource_commands.hpp"

#include <cstdint>
#include <limits>
#include <string>

namespace sorvani::services {

void register_resource_commands(bridge::Dispatcher& dispatcher, ResourceTable& resources) {
  dispatcher.add("resources.close", [&resources](const bridge::Args& args, const bridge::Caller&,
                                                 bridge::Responder respond) {
    std::int64_t rid = args.integer("rid");
    // The range check stops the cast from wrapping: 4294967297 would otherwise become handle 1.
    bool closed = rid >= 0 && rid <= std::numeric_limits<std::uint32_t>::max() &&
                  resources.close(static_cast<std::uint32_t>(rid));
    respond(closed ? bridge::Reply::null()
                   : bridge::Reply::failure("resource id " + std::to_string(rid) + " is invalid"));
  });
}

}  // namespace sorvani::services
