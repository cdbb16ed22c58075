#include "app/shell_services.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "app/services/services.hpp"
#include "services/resources/resource_commands.hpp"

namespace sorvani::app {

std::vector<std::unique_ptr<Service>> standard_services() {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(notification_service());
  services.push_back(opener_service());
  services.push_back(http_service());
  services.push_back(dialog_service());
  services.push_back(file_service());
  services.push_back(download_service());
  services.push_back(external_player_service());
  return services;
}

std::vector<std::unique_ptr<Service>> startup_hook_services(RestartRequest& restart,
                                                            updater::Config updater_config) {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(updater_service(restart, std::move(updater_config)));
  services.push_back(restart_service(restart));
  return services;
}

void register_shell_commands(ServiceContext& context) {
  services::register_resource_commands(context.dispatcher, context.resources);
  register_event_commands(context);
}

}  // namespace sorvani::app
