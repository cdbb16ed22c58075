#include <memory>
#include <optional>
#include <string>

#include "app/page_scripts.hpp"
#include "app/services/services.hpp"
#include "permissions/permissions.hpp"

namespace sorvani::app {

namespace {

class OpenerService final : public Service {
 public:
  void init(ServiceContext& context) override {
    context.shell.add_page_script(kLinkClickScript);
    shell::Shell& shell = context.shell;
    context.dispatcher.add("opener.openUrl", [&shell, scope = context.permissions.opener_scope()](
                                                 const bridge::Args& args, const bridge::Caller&,
                                                 bridge::Responder respond) {
      std::string url = args.string("url");
      if (auto refusal = permissions::url_refusal(scope, url)) {
        respond(bridge::Reply::failure(*refusal));
        return;
      }
      shell.open_with_default_handler_async(url, [respond](std::optional<std::string> error) {
        respond(error ? bridge::Reply::failure(*error) : bridge::Reply::null());
      });
    });
  }
};

}  // namespace

std::unique_ptr<Service> opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace sorvani::app
