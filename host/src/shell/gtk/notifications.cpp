#include "shell/gtk/notifications.hpp"

#include <memory>
#include <utility>

namespace sorvani::shell {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
}  // namespace

Notifications::Notifications(std::string app_name, std::optional<std::string> desktop_entry)
    : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

Notifications::~Notifications() {
  if (connecting_) {
    // The connection's answer finds the cancellable cancelled and leaves this object alone.
    g_cancellable_cancel(connecting_);
    g_object_unref(connecting_);
  }
  if (bus_) {
    g_dbus_connection_signal_unsubscribe(bus_, action_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_, closed_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_, token_subscription_);
    g_object_unref(bus_);
  }
}

void Notifications::connected(GDBusConnection* bus, std::optional<std::string> error) {
  g_clear_object(&connecting_);
  std::vector<Request> waiting = std::move(waiting_);
  waiting_.clear();
  if (!bus) {
    // No bus now; the next notification tries again.
    for (Request& request : waiting) request.done(error.value_or("no session bus"));
    return;
  }
  bus_ = bus;
  action_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, this, nullptr);
  closed_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kInterface, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, this, nullptr);
  token_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kInterface, "ActivationToken", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, this, nullptr);
  for (Request& request : waiting) send(std::move(request));
}

void Notifications::on_signal(GDBusConnection*, const char*, const char*, const char*,
                              const char* signal, GVariant* parameters, gpointer self) {
  auto* me = static_cast<Notifications*>(self);
  guint32 id = 0;
  const std::string name = signal;
  if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (me->pending_.contains(id)) me->tokens_[id] = token;
  } else if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto it = me->pending_.find(id);
    if (it == me->pending_.end() || std::string(action) != "default") return;
    auto callback = std::move(it->second);
    me->pending_.erase(it);
    std::optional<std::string> token;
    if (auto given = me->tokens_.extract(id)) token = std::move(given.mapped());
    callback(std::move(token));
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    me->pending_.erase(id);
    me->tokens_.erase(id);
  }
}

void Notifications::show(const std::string& title, const std::string& body, Activation on_activate,
                         std::function<void(std::optional<std::string>)> done) {
  Request request{title, body, std::move(on_activate), std::move(done)};
  if (bus_) return send(std::move(request));
  waiting_.push_back(std::move(request));
  if (connecting_) return;
  connecting_ = g_cancellable_new();
  struct Connecting {
    Notifications* self;
    GCancellable* cancellable;
  };
  g_bus_get(
      G_BUS_TYPE_SESSION, connecting_,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Connecting> connecting(static_cast<Connecting*>(data));
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        bool cancelled = g_cancellable_is_cancelled(connecting->cancellable);
        g_object_unref(connecting->cancellable);
        if (cancelled) {
          if (bus) g_object_unref(bus);
          g_clear_error(&error);
          return;
        }
        std::optional<std::string> text;
        if (error) text = error->message;
        g_clear_error(&error);
        connecting->self->connected(bus, std::move(text));
      },
      new Connecting{this, G_CANCELLABLE(g_object_ref(connecting_))});
}

void Notifications::send(Request request) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Buka");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (desktop_entry_) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry_->c_str()));
  }
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", request.title.c_str(),
                    request.body.c_str(), &actions, &hints, -1);

  struct Call {
    Notifications* self;
    Activation on_activate;
    std::function<void(std::optional<std::string>)> done;
  };
  auto* call = new Call{this, std::move(request.on_activate), std::move(request.done)};
  g_dbus_connection_call(
      bus_, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
          std::string text = error ? error->message : "notification refused";
          g_clear_error(&error);
          call->done(text);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        call->self->pending_[id] = std::move(call->on_activate);
        call->done(std::nullopt);
      },
      call);
}

}  // namespace sorvani::shell
