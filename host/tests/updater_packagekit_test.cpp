/*
 * Tests install_with_packagekit against FakePackageKit, a cut-down PackageKit D-Bus service on the
 * suite's private bus. The fake runs its own thread and GLib main context. Its constructor blocks
 * until it has connected, registered the manager object and asked for the PackageKit name.
 * CreateTransaction registers a transaction object at a fixed path, and InstallFiles records the
 * request, wakes wait_for_install, and then follows the Script. The tests check the outcome and
 * failure text for each scripted ending, the hints, flags and file sent, and that raising the stop
 * flag cancels the transaction. The recorded request is shared between the daemon thread and the
 * test under a mutex.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_bus.hpp"
#include "updater/packagekit.hpp"

namespace sorvani::updater {
namespace {

// on_call and serve pick interfaces by index, so PackageKit must stay first and Transaction
// second.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.PackageKit">
    <method name="CreateTransaction"><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.PackageKit.Transaction">
    <method name="SetHints"><arg type="as" direction="in"/></method>
    <method name="InstallFiles">
      <arg type="t" direction="in"/><arg type="as" direction="in"/>
    </method>
    <method name="Cancel"/>
    <signal name="ErrorCode"><arg type="u"/><arg type="s"/></signal>
    <signal name="Finished"><arg type="u"/><arg type="u"/></signal>
    <signal name="Destroy"/>
  </interface>
</node>)";
// Every CreateTransaction call answers with this same path.
constexpr const char* kTransactionPath = "/org/freedesktop/PackageKit/1";
constexpr const char* kTransaction = "org.freedesktop.PackageKit.Transaction";

// What the daemon does once InstallFiles arrives: refuse the call, or answer it and then send
// these signals ("Leave" closes its connection instead), or hold the call as it would while the
// system asks for authorisation, which no one gives in a test.
struct Script {
  // A non-empty refusal answers InstallFiles with a D-Bus error carrying this text, and no signal
  // is sent.
  std::string refusal;
  struct Signal {
    std::string name;
    // Sent as the first argument of ErrorCode or of Finished.
    std::uint32_t code = 0;
    std::string details;
  };
  std::vector<Signal> signals;
  // Checked before refusal and signals, so a held call is never answered.
  bool holds_install = false;
};

// PackageKit's D-Bus interface on a test bus, served from a thread of its own.
class FakePackageKit {
 public:
  FakePackageKit(const std::string& address, Script script) : script_(std::move(script)) {
    std::promise<void> ready;
    // `ready` lives on this constructor's stack and is set from the new thread, so the wait below
    // must come before the constructor returns.
    thread_ = std::thread([this, address, &ready] { serve(address, ready); });
    ready.get_future().wait();
  }
  ~FakePackageKit() {
    // loop_ is assigned before `ready` is set, so it is never null here.
    g_main_loop_quit(loop_);
    thread_.join();
  }

  struct Request {
    std::vector<std::string> hints;
    guint64 flags = 0;
    std::vector<std::string> files;
    bool cancelled = false;
  };
  // Returns a copy taken under the lock, since the daemon thread writes request_.
  Request request() {
    std::lock_guard lock(mutex_);
    return request_;
  }

  // Returns once InstallFiles has arrived.
  void wait_for_install() {
    std::unique_lock lock(mutex_);
    // Wakes only for an InstallFiles with at least one file; an empty list would keep waiting.
    changed_.wait(lock, [this] { return !request_.files.empty(); });
  }

 private:
  static std::vector<std::string> strings(GVariant* array) {
    std::vector<std::string> list;
    gsize count = 0;
    // The array is newly allocated but its strings belong to the variant, so only the array is
    // freed.
    const gchar** items = g_variant_get_strv(array, &count);
    for (gsize i = 0; i < count; ++i) list.emplace_back(items[i]);
    g_free(items);
    return list;
  }

  // Handles calls on both registered objects through one vtable, on the daemon thread's main loop.
  // Any method other than CreateTransaction, Cancel and SetHints is treated as InstallFiles.
  static void on_call(GDBusConnection* bus, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto* self = static_cast<FakePackageKit*>(data);
    std::string name = method;
    if (name == "CreateTransaction") {
      g_dbus_connection_register_object(bus, kTransactionPath, self->node_->interfaces[1],
                                        &self->vtable_, self, nullptr, nullptr);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kTransactionPath));
      return;
    }
    // The lock is held until the handler returns, across the notify and the emitted signals.
    std::lock_guard lock(self->mutex_);
    if (name == "Cancel") {
      self->request_.cancelled = true;
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    if (name == "SetHints") {
      GVariant* hints = g_variant_get_child_value(parameters, 0);
      self->request_.hints = strings(hints);
      g_variant_unref(hints);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    // InstallFiles carries (t, as): child 1 is the file list, child 0 the flags.
    GVariant* files = g_variant_get_child_value(parameters, 1);
    self->request_.files = strings(files);
    g_variant_unref(files);
    g_variant_get_child(parameters, 0, "t", &self->request_.flags);
    // Files are stored before the notify, so wait_for_install's predicate sees them.
    self->changed_.notify_all();
    if (self->script_.holds_install) {
      // The extra reference keeps the call unanswered, so the client stays blocked on it until
      // serve releases it after the loop ends.
      self->held_ = G_DBUS_METHOD_INVOCATION(g_object_ref(invocation));
      return;
    }
    if (!self->script_.refusal.empty()) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.PackageKit.Transaction.RefusedByPolicy",
          self->script_.refusal.c_str());
      return;
    }
    // The reply is queued before any signal, so the client receives the call's answer before the
    // transaction's signals.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    for (const Script::Signal& signal : self->script_.signals) {
      GVariant* arguments = nullptr;
      if (signal.name == "Leave") {
        // Closing the connection drops the name and the transaction object, and any later scripted
        // signals are never sent.
        g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
        return;
      }
      if (signal.name == "ErrorCode") {
        arguments = g_variant_new("(us)", signal.code, signal.details.c_str());
      } else if (signal.name == "Finished") {
        arguments = g_variant_new("(uu)", signal.code, 120u);
      }
      // Destroy, and any other name, is emitted with no arguments. The null destination broadcasts
      // the signal.
      g_dbus_connection_emit_signal(bus, nullptr, kTransactionPath, kTransaction,
                                    signal.name.c_str(), arguments, nullptr);
    }
  }

  void serve(const std::string& address, std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    // Made the thread default before connecting, so the connection's handlers are dispatched by
    // loop_ on this thread.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_dbus_connection_register_object(bus, "/org/freedesktop/PackageKit", node_->interfaces[0],
                                      &vtable_, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.PackageKit", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    // Set only after the name request returns, so the installer called after construction finds
    // the service.
    ready.set_value();
    g_main_loop_run(loop_);
    // The held invocation is dropped only after the loop has stopped.
    g_clear_object(&held_);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node_);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  Script script_;
  // Shared by the manager and transaction registrations.
  GDBusInterfaceVTable vtable_{on_call, nullptr, nullptr, {}};
  GDBusNodeInfo* node_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  Request request_;
  GDBusMethodInvocation* held_ = nullptr;
  std::thread thread_;
};

// A private message bus for the whole suite.
class PackageKitInstall : public testing::TestBusSuite {
 protected:
  // gtest builds a new fixture for each test, so the last test setting it true does not reach
  // other tests.
  std::atomic<bool> stopping_ = false;
};

constexpr const char* kPackage = "/tmp/sorvani-update-x/sorvani_0.5.0_amd64.deb";

TEST_F(PackageKitInstall, TheTransactionsEndDecidesTheOutcome) {
  using Outcome = SystemInstall::Outcome;
  struct Case {
    std::string name;
    Script script;
    Outcome outcome;
    std::string failure;
  };
  const std::string ended_early = "PackageKit berhenti sebelum pembaruan selesai dipasang.";
  const std::vector<Case> cases{
      {"finished", {{}, {{"Finished", kPackageKitExitSuccess, ""}}}, Outcome::installed, ""},
      {"not authorised",
       {{},
        {{"ErrorCode", kPackageKitErrorNotAuthorized, "Failed to obtain authentication."},
         {"Finished", 2, ""}}},
       Outcome::failed,
       "Pemasangan pembaruan tidak diizinkan oleh sistem."},
      {"error with details",
       {{},
        {{"ErrorCode", 38, "sorvani_0.5.0_amd64.deb is not a valid package"}, {"Finished", 2, ""}}},
       Outcome::failed,
       "PackageKit gagal memasang pembaruan: sorvani_0.5.0_amd64.deb is not a valid package"},
      {"error, then a finish that claims success",
       {{}, {{"ErrorCode", 38, "broken"}, {"Finished", kPackageKitExitSuccess, ""}}},
       Outcome::failed,
       "PackageKit gagal memasang pembaruan: broken"},
      {"failed without an error",
       {{}, {{"Finished", 2, ""}}},
       Outcome::failed,
       "PackageKit gagal memasang pembaruan (kode 2)."},
      {"cancelled",
       {{}, {{"Finished", kPackageKitExitCancelled, ""}}},
       Outcome::failed,
       "Pemasangan pembaruan dibatalkan."},
      {"call refused",
       {"Not allowed by policy", {}},
       Outcome::failed,
       "PackageKit menolak pemasangan pembaruan: Not allowed by policy"},
      {"destroyed before finishing", {{}, {{"Destroy", 0, ""}}}, Outcome::failed, ended_early},
      {"daemon left the bus", {{}, {{"Leave", 0, ""}}}, Outcome::failed, ended_early},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh daemon, and its destructor stops it before the next case starts.
    FakePackageKit daemon(address(), c.script);
    SystemInstall result = install_with_packagekit(address(), kPackage, stopping_);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.failure, c.failure);
    FakePackageKit::Request request = daemon.request();
    // Every case, even the refused call, must have sent the same request and never cancelled it.
    EXPECT_EQ(request.files, std::vector<std::string>{kPackage});
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(request.hints, std::vector<std::string>{"interactive=true"});
    EXPECT_FALSE(request.cancelled);
  }
}

TEST_F(PackageKitInstall, WithoutPackageKitTheSystemInstallIsUnavailable) {
  // The first bus has no PackageKit name owner; the second has no bus at all.
  for (const std::string& bus : {address(), std::string("unix:path=/nonexistent/bus")}) {
    SCOPED_TRACE(bus);
    SystemInstall result = install_with_packagekit(bus, kPackage, stopping_);
    EXPECT_EQ(result.outcome, SystemInstall::Outcome::unavailable);
  }
}

TEST_F(PackageKitInstall, AnEndingApplicationCancelsTheTransactionAndOpensNothingElse) {
  const std::string stopped = "Pemasangan pembaruan terhenti karena aplikasi ditutup.";
  struct Case {
    std::string name;
    bool holds_install;
  };
  const std::vector<Case> cases{
      {"InstallFiles taken, the system asking for authorisation", false},
      {"InstallFiles itself waiting for authorisation", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.holds_install = c.holds_install;
    FakePackageKit daemon(address(), script);
    std::atomic<bool> stopping = false;
    // The flag is raised only after InstallFiles has arrived, so stopping happens in the middle of
    // a transaction.
    std::thread stopper([&] {
      daemon.wait_for_install();
      stopping = true;
    });
    SystemInstall result = install_with_packagekit(address(), kPackage, stopping);
    stopper.join();
    EXPECT_EQ(result.outcome, SystemInstall::Outcome::failed);
    EXPECT_EQ(result.failure, stopped);
    // The installer must have called Cancel on the transaction before it returned.
    EXPECT_TRUE(daemon.request().cancelled);
  }
  {
    // Cut short before PackageKit was found: not "unavailable", which would open the package.
    SCOPED_TRACE("before PackageKit was found");
    // No daemon runs here, and the flag is already raised before the call.
    stopping_ = true;
    SystemInstall result = install_with_packagekit(address(), kPackage, stopping_);
    EXPECT_EQ(result.outcome, SystemInstall::Outcome::failed);
    EXPECT_EQ(result.failure, stopped);
  }
}

}  // namespace
}  // namespace sorvani::updater
