#pragma once

#include "app/service.hpp"

namespace sorvani::app {

// The host's own commands, outside the permission table: save_watchlist, show_notification.
void register_own_commands(ServiceContext& context);

}  // namespace sorvani::app
