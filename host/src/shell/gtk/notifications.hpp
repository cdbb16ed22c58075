#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvani::shell {

// Desktop notifications through the freedesktop notification service on the session bus.
// Activating a notification (its default action) runs the callback given with it, with the
// activation token the service sent just before, if any: a window the callback presents may take
// the focus with it on desktops that prevent focus stealing.
class Notifications {
 public:
  using Activation = std::function<void(std::optional<std::string> activation_token)>;

  // `desktop_entry` names the installed desktop entry; none for a development build.
  Notifications(std::string app_name, std::optional<std::string> desktop_entry);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  // Main thread only. The session bus is reached without waiting: notifications asked for before
  // the connection stands go out, or fail, once it does. When the object goes first, the calls
  // still on their way are cancelled, and their callbacks are dropped without being called.
  void show(const std::string& title, const std::string& body, Activation on_activate,
            std::function<void(std::optional<std::string>)> done);

 private:
  struct Request {
    std::string title;
    std::string body;
    Activation on_activate;
    std::function<void(std::optional<std::string>)> done;
  };

  class Answer;

  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer self);
  void connected(GDBusConnection* bus, std::optional<std::string> error);
  void send(Request request);

  std::string app_name_;
  std::optional<std::string> desktop_entry_;
  // Cancelled by the destructor: every call this object makes on the bus is bound to it.
  GCancellable* cancellable_;
  bool connecting_ = false;
  std::vector<Request> waiting_;
  GDBusConnection* bus_ = nullptr;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  guint token_subscription_ = 0;
  std::map<std::uint32_t, Activation> pending_;
  std::map<std::uint32_t, std::string> tokens_;
};

}  // namespace sorvani::shell
