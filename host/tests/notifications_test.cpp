// Desktop notifications against a stand-in notification service on a private session bus.
#include "shell/gtk/notifications.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_bus.hpp"

namespace sorvani::shell {
namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Runs the default main context until `done` holds, for at most five seconds.
template <typename Done>
bool spin_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// The notification service: answers each Notify with the next id (from 1), or holds the calls
// until a test answers them, and sends the signals a test asks for, on a connection of its own.
class FakeService {
 public:
  explicit FakeService(const std::string& address) {
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    static const GDBusInterfaceVTable vtable{
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
            GDBusMethodInvocation* invocation, gpointer self) {
          auto* me = static_cast<FakeService*>(self);
          if (me->holding_) {
            me->held_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            return;
          }
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++me->last_id_));
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(bus_, kPath, node_->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    owner_ = g_bus_own_name_on_connection(
        bus_, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, gpointer owned) { *static_cast<bool*>(owned) = true; },
        nullptr, &owned_, nullptr);
    spin_until([this] { return owned_; });
  }
  ~FakeService() {
    for (GDBusMethodInvocation* invocation : held_) g_object_unref(invocation);
    // The name is given up and the connection closed, so the next test's service can own it.
    g_bus_unown_name(owner_);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    g_dbus_node_info_unref(node_);
  }

  // From now on, Notify calls wait for answer_held().
  void hold() { holding_ = true; }
  std::size_t held() const { return held_.size(); }
  // Answers the held calls, and returns once the answers have reached the client's side of the
  // session bus: their callbacks are then queued on the default main context.
  void answer_held() {
    for (GDBusMethodInvocation* invocation : held_) {
      // Hands its reference to the answer.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++last_id_));
    }
    held_.clear();
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* pong =
        g_dbus_connection_call_sync(session, kInterface, kPath, "org.freedesktop.DBus.Peer", "Ping",
                                    nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (pong) g_variant_unref(pong);
    g_object_unref(session);
  }

  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, signal, parameters, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }

 private:
  GDBusNodeInfo* node_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint owner_ = 0;
  bool owned_ = false;
  guint32 last_id_ = 0;
  bool holding_ = false;
  std::vector<GDBusMethodInvocation*> held_;
};

class NotificationsTest : public testing::TestBusSuite {};

TEST_F(NotificationsTest, AnActivationCarriesTheTokenTheServiceSentForThatNotification) {
  FakeService service(address());
  Notifications notifications("Sorvani", std::nullopt);
  std::vector<std::optional<std::string>> activations(3);
  std::vector<bool> activated(3, false);
  int shown = 0;
  for (int i = 0; i < 3; ++i) {
    notifications.show(
        "Episode baru", "isi",
        [&, i](std::optional<std::string> token) {
          activated[i] = true;
          activations[i] = std::move(token);
        },
        [&](std::optional<std::string> error) {
          EXPECT_EQ(error, std::nullopt);
          ++shown;
        });
  }
  ASSERT_TRUE(spin_until([&] { return shown == 3; }));

  // 1: a token, then the default action. 2: no token. 3: a token for another notification and a
  // malformed one, then its own action; a token sent after its activation is not kept.
  service.emit("ActivationToken", g_variant_new("(us)", 1u, "token-satu"));
  service.emit("ActionInvoked", g_variant_new("(us)", 1u, "default"));
  service.emit("ActionInvoked", g_variant_new("(us)", 2u, "default"));
  service.emit("ActivationToken", g_variant_new("(us)", 1u, "terlambat"));
  service.emit("ActivationToken", g_variant_new("(ss)", "3", "rusak"));
  service.emit("ActionInvoked", g_variant_new("(us)", 3u, "default"));
  ASSERT_TRUE(spin_until([&] { return activated[0] && activated[1] && activated[2]; }));
  EXPECT_EQ(activations[0], "token-satu");
  EXPECT_EQ(activations[1], std::nullopt);
  EXPECT_EQ(activations[2], std::nullopt);
}

TEST_F(NotificationsTest, AnswersArrivingAfterTheObjectWentAreLeftAlone) {
  FakeService service(address());
  service.hold();
  for (bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "its Notify on the way" : "while it connects to the session bus");
    bool answered = false;
    auto notifications = std::make_unique<Notifications>("Sorvani", std::nullopt);
    notifications->show(
        "Episode baru", "isi", [](std::optional<std::string>) {},
        [&](std::optional<std::string>) { answered = true; });
    if (sent) {
      ASSERT_TRUE(spin_until([&] { return service.held() == 1; }));
    }

    notifications.reset();
    service.answer_held();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(answered);
  }
}

}  // namespace
}  // namespace sorvani::shell
