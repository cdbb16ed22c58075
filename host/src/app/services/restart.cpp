#include <memory>

#include "app/services/services.hpp"

namespace sorvani::app {

namespace {

class RestartService final : public Service {
 public:
  explicit RestartService(RestartRequest& request) : request_(request) {}
  void init(ServiceContext& context) override {
    shell::Shell& shell = context.shell;
    context.dispatcher.add(
        "process.restart",
        [this, &shell](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
          respond(bridge::Reply::null());
          restart(shell, request_);
        });
  }

 private:
  RestartRequest& request_;
};

}  // namespace

void restart(shell::Shell& shell, RestartRequest& request) {
  request.requested = true;
  shell.exit(0);
}

std::unique_ptr<Service> restart_service(RestartRequest& request) {
  return std::make_unique<RestartService>(request);
}

}  // namespace sorvani::app
