#pragma once

#include <memory>
#include <vector>

#include "app/restart_request.hpp"
#include "app/service.hpp"
#include "updater/config.hpp"

namespace sorvani::app {

// The services registered before the configuration is built, in this order: notifications,
// link opener, HTTP requests, file dialogs, file system.
std::vector<std::unique_ptr<Service>> standard_services();

// The services the start-up hook registers once the window exists: updater (built with
// `updater_config`), then restart.
std::vector<std::unique_ptr<Service>> startup_hook_services(RestartRequest& restart,
                                                            updater::Config updater_config);

// The shell's own commands: events between the page and the host (listen, stop listening,
// emit) and closing the page's resource handles.
void register_shell_commands(ServiceContext& context);

}  // namespace sorvani::app
