#include "shell/gtk/notifications.hpp"

#include <memory>
#include <utility>

namespace sorvani::shell {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
}  // namespace

// What an answer of the bus needs besides its own data: the object that asked, reached only
// while that object stands. Its destructor cancels the cancellable, which this holds a reference
// of, so an answer that arrives later (cancelled or not) finds it cancelled and leaves it alone.
class Notifications::Answer {
 public:
  explicit Answer(Notifications& owner)
      : owner_(&owner), cancellable_(G_CANCELLABLE(g_object_ref(owner.cancellable_))) {}
  ~Answer() { g_object_unref(cancellable_); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // The object, or null once it has gone.
  Notifications* owner() const {
    return g_cancellable_is_cancelled(cancellable_) ? nullptr : owner_;
  }

 private:
  Notifications* owner_;
  GCancellable* cancellable_;
};

Notifications::Notifications(std::string app_name, std::optional<std::string> desktop_entry)
    : app_name_(std::move(app_name)),
      desktop_entry_(std::move(desktop_entry)),
      cancellable_(g_cancellable_new()) {}

Notifications::~Notifications() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (bus_) {
    g_dbus_connection_signal_unsubscribe(bus_, action_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_, closed_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_, token_subscription_);
    g_object_unref(bus_);
  }
}

void Notifications::connected(GDBusConnection* bus, std::optional<std::string> error) {
  connecting_ = false;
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
  connecting_ = true;
  // The session connection is the process's, shared with everyone else who uses the bus, so it is
  // not cancelled with this object: GLib keeps a cancelled connection's failure for as long as the
  // connection lives, and would answer it to every other user. Its answer leaves a gone object
  // alone all the same.
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        g_autoptr(GError) error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        Notifications* self = answer->owner();
        if (!self) {
          if (bus) g_object_unref(bus);
          return;
        }
        std::optional<std::string> text;
        if (error) text = error->message;
        self->connected(bus, std::move(text));
      },
      new Answer(*this));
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
    Answer answer;
    Activation on_activate;
    std::function<void(std::optional<std::string>)> done;
  };
  g_dbus_connection_call(
      bus_, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        Notifications* self = call->answer.owner();
        if (!self) return;
        if (!reply) {
          call->done(error ? error->message : "notification refused");
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        self->pending_[id] = std::move(call->on_activate);
        call->done(std::nullopt);
      },
      new Call{Answer(*this), std::move(request.on_activate), std::move(request.done)});
}

}  // namespace sorvani::shell
