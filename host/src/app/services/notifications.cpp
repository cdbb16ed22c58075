#include <memory>
#include <optional>
#include <string>

#include "app/page_scripts.hpp"
#include "app/services/services.hpp"

namespace sorvani::app {

namespace {

class NotificationService final : public Service {
 public:
  void init(ServiceContext& context) override {
    context.shell.add_page_script(kNotificationScript);
    shell::Shell& shell = context.shell;
    context.dispatcher.add("notification.isPermissionGranted",
                           [](const bridge::Args&, const bridge::Caller&, bridge::Responder r) {
                             r(bridge::Reply::json(true));
                           });
    context.dispatcher.add("notification.requestPermission",
                           [](const bridge::Args&, const bridge::Caller&, bridge::Responder r) {
                             r(bridge::Reply::json("granted"));
                           });
    context.dispatcher.add(
        "notification.notify",
        [&shell](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
          shell.notify(
              args.string("title"), args.optional_string("body").value_or(""), [] {},
              [respond](std::optional<std::string> error) {
                respond(error ? bridge::Reply::failure(*error) : bridge::Reply::null());
              });
        });
  }
};

}  // namespace

std::unique_ptr<Service> notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace sorvani::app
