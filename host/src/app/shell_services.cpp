#include "app/shell_services.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "app/page_scripts.hpp"
#include "bridge/limits.hpp"
#include "identity.hpp"
#include "services/files/text_files.hpp"
#include "services/http/http_service.hpp"
#include "services/resources/resource_commands.hpp"
#include "updater/updater.hpp"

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

class HttpService final : public Service {
 public:
  void init(ServiceContext& context) override {
    service_ = std::make_unique<services::http::HttpService>(
        context.resources,
        services::http::HttpOptions::from_environment(context.permissions.http_scope()));
    services::http::register_http(context.dispatcher, *service_);
  }

 private:
  std::unique_ptr<services::http::HttpService> service_;
};

std::vector<shell::FileFilter> read_filters(const bridge::Args& args) {
  std::vector<shell::FileFilter> filters;
  const nlohmann::json list = args.value("filters");
  if (list.is_null()) return filters;
  if (!list.is_array()) throw bridge::ArgumentError("invalid args `filters`: expected an array");
  for (const nlohmann::json& filter : list) {
    if (!filter.is_object() || !filter.value("name", nlohmann::json()).is_string() ||
        !filter.value("extensions", nlohmann::json()).is_array()) {
      throw bridge::ArgumentError("invalid args `filters`: expected {name, extensions}");
    }
    shell::FileFilter parsed{filter["name"].get<std::string>(), {}};
    for (const nlohmann::json& extension : filter["extensions"]) {
      if (!extension.is_string()) {
        throw bridge::ArgumentError("invalid args `filters`: extensions must be strings");
      }
      parsed.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(parsed));
  }
  return filters;
}

// Answers the picked path as text and adds the file to those the page may read and write this
// run, under that text.
shell::PathCallback grant_and_answer(services::FileGrants& grants, bridge::Responder respond) {
  return [&grants, respond](std::optional<shell::PickedFile> picked) {
    if (!picked) return respond(bridge::Reply::null());
    if (!grants.grant(picked->path, picked->shown)) {
      return respond(
          bridge::Reply::failure("the folder of " + picked->shown + " cannot be opened"));
    }
    respond(bridge::Reply::json(picked->shown));
  };
}

class DialogService final : public Service {
 public:
  void init(ServiceContext& context) override {
    context.shell.add_page_script(kMessageDialogScript);
    shell::Shell& shell = context.shell;
    services::FileGrants& grants = context.grants;
    context.dispatcher.add(
        "dialog.open", [&shell, &grants](const bridge::Args& args, const bridge::Caller&,
                                         bridge::Responder respond) {
          if (args.value("multiple") == true || args.value("directory") == true) {
            respond(bridge::Reply::failure("dialog.open offers single files only"));
            return;
          }
          shell.choose_file_to_open(read_filters(args), grant_and_answer(grants, respond));
        });
    context.dispatcher.add(
        "dialog.save", [&shell, &grants](const bridge::Args& args, const bridge::Caller&,
                                         bridge::Responder respond) {
          shell.choose_file_to_save(args.optional_string("defaultPath"), read_filters(args),
                                    grant_and_answer(grants, respond));
        });
  }
};

class FileService final : public Service {
 public:
  void init(ServiceContext& context) override {
    services::register_text_files(context.dispatcher, context.grants, work_);
  }

 private:
  services::WorkQueue work_;
};

// Asks for a restart: the loop ends, then the host starts its executable again.
void restart(shell::Shell& shell, RestartRequest& request) {
  request.requested = true;
  shell.exit(0);
}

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
        .exit_application =
            [&shell](int code) { shell.post([&shell, code] { shell.exit(code); }); },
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

std::vector<std::unique_ptr<Service>> standard_services() {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<NotificationService>());
  services.push_back(std::make_unique<OpenerService>());
  services.push_back(std::make_unique<HttpService>());
  services.push_back(std::make_unique<DialogService>());
  services.push_back(std::make_unique<FileService>());
  return services;
}

std::vector<std::unique_ptr<Service>> startup_hook_services(RestartRequest& restart,
                                                            updater::Config updater_config) {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<UpdaterService>(restart, std::move(updater_config)));
  services.push_back(std::make_unique<RestartService>(restart));
  return services;
}

void register_shell_commands(ServiceContext& context) {
  services::register_resource_commands(context.dispatcher, context.resources);
  shell::Shell& shell = context.shell;
  // Events reach the page's receiver of host events, which keeps the callbacks; the host only hands
  // out listener numbers, so stopping to listen needs nothing here.
  auto next_listener = std::make_shared<std::atomic<std::uint64_t>>(0);
  context.dispatcher.add(
      "event.listen",
      [next_listener](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        args.string("event");
        r(bridge::Reply::json(++*next_listener));
      });
  context.dispatcher.add("event.unlisten",
                         [](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
                           args.string("event");
                           args.integer("id");
                           r(bridge::Reply::null());
                         });
  // Hands the page's event to `window` when it is open; a payload too large is refused.
  auto emit_to = [](shell::Window* window, const bridge::Args& args, const bridge::Responder& r) {
    std::string event = args.string("event");
    nlohmann::json payload = args.value("payload");
    if (auto refusal = bridge::payload_refusal(event, payload)) {
      return r(bridge::Reply::failure(*refusal));
    }
    if (window) window->emit(event, payload);
    r(bridge::Reply::null());
  };
  context.dispatcher.add(
      "event.emit",
      [&shell, emit_to](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        emit_to(shell.window(kMainWindow), args, r);
      });
  context.dispatcher.add(
      "event.emitTo",
      [&shell, emit_to](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        emit_to(shell.window(args.string("target")), args, r);
      });
}

}  // namespace sorvani::app
