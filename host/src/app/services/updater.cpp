#include "updater/updater.hpp"

#include <memory>
#include <string>
#include <utility>

#include "app/services/services.hpp"

namespace sorvani::app {

namespace {

class UpdaterService final : public Service {
 public:
  UpdaterService(RestartRequest& request, updater::Config config)
      : request_(request), config_(std::move(config)) {}
  void init(ServiceContext& context) override {
    shell::Shell& shell = context.shell;
    // The updater calls these from its worker; the loop is ended on the main thread.
    updater::UpdaterDeps deps{
        .installers =
            {
                .install_with_system = updater::install_with_system_packagekit,
                .open_with_default_handler =
                    [&shell](const std::string& path) {
                      return shell.open_with_default_handler(path);
                    },
            },
        .restart_application = [&shell,
                                this] { shell.post([&shell, this] { restart(shell, request_); }); },
        .config = config_,
    };
    updater::register_updater(context.dispatcher, context.resources, std::move(deps));
  }

 private:
  RestartRequest& request_;
  updater::Config config_;
};

}  // namespace

std::unique_ptr<Service> updater_service(RestartRequest& request, updater::Config config) {
  return std::make_unique<UpdaterService>(request, std::move(config));
}

}  // namespace sorvani::app
