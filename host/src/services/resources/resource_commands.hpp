#pragma once

#include "bridge/dispatcher.hpp"
#include "services/resources/resource_table.hpp"

namespace sorvani::services {

// Adds resources.close {rid} → null, which closes any of the page's handles (a request, a body,
// an update). `resources` must outlive the dispatcher.
void register_resource_commands(bridge::Dispatcher& dispatcher, ResourceTable& resources);

}  // namespace sorvani::services
