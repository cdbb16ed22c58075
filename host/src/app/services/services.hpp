#pragma once

#include <memory>

#include "app/restart_request.hpp"
#include "app/service.hpp"
#include "updater/config.hpp"

namespace sorvani::app {

// The page's services, one file each; standard_services() and startup_hook_services() say which
// run and in what order.
std::unique_ptr<Service> notification_service();
std::unique_ptr<Service> opener_service();
std::unique_ptr<Service> http_service();
std::unique_ptr<Service> dialog_service();
std::unique_ptr<Service> file_service();
std::unique_ptr<Service> external_player_service();
std::unique_ptr<Service> updater_service(RestartRequest& request, updater::Config config);
std::unique_ptr<Service> restart_service(RestartRequest& request);
std::unique_ptr<Service> download_service();

// Asks for a restart: the loop ends, then the host starts its executable again.
void restart(shell::Shell& shell, RestartRequest& request);

// Events between the page and the host: listen, stop listening, emit.
void register_event_commands(ServiceContext& context);

}  // namespace sorvani::app
