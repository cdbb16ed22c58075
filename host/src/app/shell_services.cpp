#include "app/shell_services.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "app/identity.hpp"
#include "app/page_scripts.hpp"

namespace sorvani::app {

namespace {

class NotificationService final : public Service {
 public:
  const char* name() const override { return "notifications"; }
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
  const char* name() const override { return "opener"; }
  void init(ServiceContext& context) override { context.shell.add_page_script(kLinkClickScript); }
};

class HttpService final : public Service {
 public:
  const char* name() const override { return "http"; }
  void init(ServiceContext&) override {}
};

class DialogService final : public Service {
 public:
  const char* name() const override { return "dialogs"; }
  void init(ServiceContext& context) override {
    context.shell.add_page_script(kMessageDialogScript);
  }
};

class FileService final : public Service {
 public:
  const char* name() const override { return "files"; }
  void init(ServiceContext&) override {}
};

class RestartService final : public Service {
 public:
  explicit RestartService(RestartRequest& request) : request_(request) {}
  const char* name() const override { return "restart"; }
  void init(ServiceContext& context) override {
    shell::Shell& shell = context.shell;
    context.dispatcher.add(
        "process.restart",
        [this, &shell](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
          request_.requested = true;
          respond(bridge::Reply::null());
          shell.exit(0);
        });
  }

 private:
  RestartRequest& request_;
};

// Page-side listeners by event name; the page keeps its callbacks, the host only numbers them.
class EventListeners {
 public:
  std::uint64_t add(const std::string& event) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = ++next_;
    listeners_[id] = event;
    return id;
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, std::string> listeners_;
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

std::vector<std::unique_ptr<Service>> startup_hook_services(RestartRequest& restart) {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<RestartService>(restart));
  return services;
}

void register_event_commands(ServiceContext& context) {
  static EventListeners listeners;
  shell::Shell& shell = context.shell;
  context.dispatcher.add("event.listen",
                         [](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
                           r(bridge::Reply::json(listeners.add(args.string("event"))));
                         });
  context.dispatcher.add("event.unlisten",
                         [](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
                           listeners.remove(static_cast<std::uint64_t>(args.integer("id")));
                           r(bridge::Reply::null());
                         });
  context.dispatcher.add(
      "event.emit", [&shell](const bridge::Args& args, const bridge::Caller&, bridge::Responder r) {
        std::string event = args.string("event");
        if (shell::Window* main = shell.window(kMainWindow))
          main->emit(event, args.value("payload"));
        r(bridge::Reply::null());
      });
  context.dispatcher.add("event.emitTo", [&shell](const bridge::Args& args, const bridge::Caller&,
                                                  bridge::Responder r) {
    std::string target = args.string("target");
    std::string event = args.string("event");
    if (shell::Window* window = shell.window(target)) window->emit(event, args.value("payload"));
    r(bridge::Reply::null());
  });
}

}  // namespace sorvani::app
