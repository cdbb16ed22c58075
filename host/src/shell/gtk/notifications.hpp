#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sorvani::shell {

// Desktop notifications through the freedesktop notification service on the session bus.
// Activating a notification (its default action) runs the callback given with it.
class Notifications {
 public:
  // `desktop_entry` names the installed desktop entry; none for a development build.
  Notifications(std::string app_name, std::optional<std::string> desktop_entry);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  void show(const std::string& title, const std::string& body, std::function<void()> on_activate,
            std::function<void(std::optional<std::string>)> done);

 private:
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer self);
  GDBusConnection* connection(std::string& error);

  std::string app_name_;
  std::optional<std::string> desktop_entry_;
  GDBusConnection* bus_ = nullptr;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  std::map<std::uint32_t, std::function<void()>> pending_;
};

}  // namespace sorvani::shell
