// Desktop notifications against a stand-in notification service on a private session bus.
#include "shell/gtk/notifications.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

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

// The notification service: answers each Notify with the next id (from 1) and sends the signals
// a test asks for, on a connection of its own.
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
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++me->last_id_));
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(bus_, kPath, node_->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    g_bus_own_name_on_connection(
        bus_, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, gpointer owned) { *static_cast<bool*>(owned) = true; },
        nullptr, &owned_, nullptr);
    spin_until([this] { return owned_; });
  }
  ~FakeService() {
    g_object_unref(bus_);
    g_dbus_node_info_unref(node_);
  }

  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, signal, parameters, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }

 private:
  GDBusNodeInfo* node_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  bool owned_ = false;
  guint32 last_id_ = 0;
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

}  // namespace
}  // namespace sorvani::shell
