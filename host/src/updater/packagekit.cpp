#include "updater/packagekit.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace sorvani::updater {
namespace {

constexpr const char* kPackageKitName = "org.freedesktop.PackageKit";
constexpr const char* kPackageKitPath = "/org/freedesktop/PackageKit";
constexpr const char* kPackageKitInterface = "org.freedesktop.PackageKit";
constexpr const char* kTransactionInterface = "org.freedesktop.PackageKit.Transaction";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// The bus's answers when the name has no owner and starting one failed.
constexpr std::string_view kServiceUnknown = "org.freedesktop.DBus.Error.ServiceUnknown";
constexpr std::string_view kSpawnFailed = "org.freedesktop.DBus.Error.Spawn.";
// No flags, in particular not "only trusted": PackageKit cannot vouch for a local file's
// origin, which the release signature has proved already; the policy agent asks the user.
constexpr guint64 kInstallFlags = 0;
// Lets PackageKit ask the policy agent for the user's authorisation.
constexpr const char* kInteractiveHint = "interactive=true";
// How often a wait looks whether the application is ending.
constexpr guint kStopCheckMs = 100;
// How long an ending application waits for PackageKit to take a cancellation.
constexpr int kCancelTimeoutMs = 2000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A main context of this thread's own for the bus's answers and signals, for as long as the
// installation runs.
class ThreadContext {
 public:
  ThreadContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~ThreadContext() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  // Runs the context until `done` or until the application is ending; answers done().
  bool run_until(const std::function<bool()>& done, const std::atomic<bool>& stopping) {
    GSource* tick = g_timeout_source_new(kStopCheckMs);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context_);
    while (!done() && !stopping) g_main_context_iteration(context_, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
    return done();
  }

  void run_until(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(context_, TRUE);
  }

 private:
  GMainContext* context_;
};

// A method's answer: its value, or the error's name and message.
struct Answer {
  Variant value;
  std::string error_name;
  std::string error;
  bool answered = false;
};

// Sends a method call; `answer` takes its answer when the context runs.
void send_call(GDBusConnection* bus, const char* destination, const char* path,
               const char* interface, const char* method, GVariant* parameters,
               const char* reply_type, GDBusCallFlags flags, int timeout_ms,
               GCancellable* cancellable, Answer& answer) {
  g_dbus_connection_call(
      bus, destination, path, interface, method, parameters, G_VARIANT_TYPE(reply_type), flags,
      timeout_ms, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        g_autoptr(GError) error = nullptr;
        answer->value.reset(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        if (error) {
          if (g_autofree gchar* name = g_dbus_error_get_remote_error(error)) {
            answer->error_name = name;
          }
          g_dbus_error_strip_remote_error(error);
          answer->error = error->message;
        }
        answer->answered = true;
      },
      &answer);
}

// Calls a method and waits for the answer without a time limit while the application runs.
Answer call(ThreadContext& context, GDBusConnection* bus, const char* destination, const char* path,
            const char* interface, const char* method, GVariant* parameters, const char* reply_type,
            const std::atomic<bool>& stopping) {
  Answer answer;
  std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
  send_call(bus, destination, path, interface, method, parameters, reply_type,
            G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, G_MAXINT, cancellable.get(), answer);
  if (!context.run_until([&] { return answer.answered; }, stopping)) {
    g_cancellable_cancel(cancellable.get());
    context.run_until([&] { return answer.answered; });
  }
  return answer;
}

// Asks PackageKit to cancel the transaction, and waits a short time for it to take the request:
// it learns who asks from the bus, which must still know this connection. A transaction that has
// ended already is refused by the daemon, and a daemon that has gone is not started again.
void cancel_transaction(ThreadContext& context, GDBusConnection* bus, const char* transaction) {
  Answer answer;
  send_call(bus, kPackageKitName, transaction, kTransactionInterface, "Cancel", nullptr, "()",
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCancelTimeoutMs, nullptr, answer);
  context.run_until([&] { return answer.answered; });
}

// Whether PackageKit owns its name on the bus, or the bus can start it.
bool packagekit_present(ThreadContext& context, GDBusConnection* bus,
                        const std::atomic<bool>& stopping) {
  Answer owned = call(context, bus, kBusName, kBusPath, kBusName, "NameHasOwner",
                      g_variant_new("(s)", kPackageKitName), "(b)", stopping);
  if (!owned.value) return false;
  gboolean has_owner = FALSE;
  g_variant_get(owned.value.get(), "(b)", &has_owner);
  if (has_owner) return true;
  Answer activatable = call(context, bus, kBusName, kBusPath, kBusName, "ListActivatableNames",
                            nullptr, "(as)", stopping);
  if (!activatable.value) return false;
  GVariantIter* names = nullptr;
  g_variant_get(activatable.value.get(), "(as)", &names);
  bool found = false;
  const gchar* name = nullptr;
  while (g_variant_iter_loop(names, "&s", &name))
    found = found || std::string_view(name) == kPackageKitName;
  g_variant_iter_free(names);
  return found;
}

void on_transaction_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* signal, GVariant* parameters, gpointer data) {
  auto* result = static_cast<TransactionResult*>(data);
  std::string_view name = signal;
  if (name == "ErrorCode" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 code = 0;
    const gchar* details = nullptr;
    g_variant_get(parameters, "(u&s)", &code, &details);
    result->error_code(code, details);
  } else if (name == "Finished" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 exit = 0;
    guint32 runtime = 0;
    g_variant_get(parameters, "(uu)", &exit, &runtime);
    result->finished(exit);
  } else if (name == "Destroy") {
    result->ended_early();
  }
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
  const gchar* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (new_owner[0] == '\0') static_cast<TransactionResult*>(data)->ended_early();
}

// Signal subscriptions that end with the object.
class Subscriptions {
 public:
  explicit Subscriptions(GDBusConnection* bus) : bus_(bus) {}
  ~Subscriptions() {
    for (guint id : ids_) g_dbus_connection_signal_unsubscribe(bus_, id);
  }
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;

  void add(const char* sender, const char* interface, const char* member, const char* path,
           const char* arg0, GDBusSignalCallback callback, TransactionResult* result) {
    ids_.push_back(g_dbus_connection_signal_subscribe(bus_, sender, interface, member, path, arg0,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, callback, result,
                                                      nullptr));
  }

 private:
  GDBusConnection* bus_;
  std::vector<guint> ids_;
};

// Follows the created transaction until it ends or the application does.
void follow_transaction(ThreadContext& context, GDBusConnection* bus, const char* transaction,
                        const std::filesystem::path& package, const std::atomic<bool>& stopping,
                        Subscriptions& subscriptions, TransactionResult& result) {
  // Signals are matched on the daemon's unique name: the bus sends them under it.
  Answer owner = call(context, bus, kBusName, kBusPath, kBusName, "GetNameOwner",
                      g_variant_new("(s)", kPackageKitName), "(s)", stopping);
  if (!owner.value) {
    result.ended_early();
    return;
  }
  const gchar* unique_name = nullptr;
  g_variant_get(owner.value.get(), "(&s)", &unique_name);
  subscriptions.add(unique_name, kTransactionInterface, nullptr, transaction, nullptr,
                    on_transaction_signal, &result);

  const gchar* hints[] = {kInteractiveHint, nullptr};
  Answer hinted = call(context, bus, kPackageKitName, transaction, kTransactionInterface,
                       "SetHints", g_variant_new("(^as)", hints), "()", stopping);
  if (!hinted.value) {
    result.call_failed(hinted.error);
    return;
  }

  std::string file = package.string();
  const gchar* files[] = {file.c_str(), nullptr};
  Answer started =
      call(context, bus, kPackageKitName, transaction, kTransactionInterface, "InstallFiles",
           g_variant_new("(t^as)", kInstallFlags, files), "()", stopping);
  if (!started.value) {
    result.call_failed(started.error);
    return;
  }
  context.run_until([&] { return result.done(); }, stopping);
}

// Runs the transaction on a connected bus; `result` follows it. Answers false when PackageKit
// turned out not to be there after all: its name could not be started.
bool run_transaction(ThreadContext& context, GDBusConnection* bus,
                     const std::filesystem::path& package, const std::atomic<bool>& stopping,
                     TransactionResult& result) {
  Subscriptions subscriptions(bus);
  // The daemon leaving the bus ends the transaction with it.
  subscriptions.add(kBusName, kBusName, "NameOwnerChanged", kBusPath, kPackageKitName,
                    on_owner_changed, &result);

  Answer created = call(context, bus, kPackageKitName, kPackageKitPath, kPackageKitInterface,
                        "CreateTransaction", nullptr, "(o)", stopping);
  if (!created.value) {
    if (created.error_name == kServiceUnknown || created.error_name.starts_with(kSpawnFailed)) {
      return false;
    }
    result.call_failed(created.error);
    return true;
  }
  const gchar* transaction = nullptr;
  g_variant_get(created.value.get(), "(&o)", &transaction);
  follow_transaction(context, bus, transaction, package, stopping, subscriptions, result);
  // An application that ends while the system asks for authorisation, or while the package is
  // installed, does not leave the transaction to go on without anyone to hear how it ends.
  if (stopping && !result.installed()) cancel_transaction(context, bus, transaction);
  return true;
}

}  // namespace

void TransactionResult::fail(std::string text) {
  result_ = SystemInstall{SystemInstall::Outcome::failed, std::move(text)};
}

void TransactionResult::error_code(std::uint32_t code, const std::string& details) {
  if (error_) return;
  error_ = code;
  error_details_ = details;
}

void TransactionResult::finished(std::uint32_t exit) {
  if (done()) return;
  if (exit == kPackageKitExitSuccess && !error_) {
    result_ = SystemInstall{SystemInstall::Outcome::installed, {}};
  } else if (exit == kPackageKitExitCancelled || error_ == kPackageKitErrorTransactionCancelled) {
    fail("Pemasangan pembaruan dibatalkan.");
  } else if (error_ == kPackageKitErrorNotAuthorized) {
    fail("Pemasangan pembaruan tidak diizinkan oleh sistem.");
  } else if (error_ && !error_details_.empty()) {
    fail("PackageKit gagal memasang pembaruan: " + error_details_);
  } else {
    fail("PackageKit gagal memasang pembaruan (kode " + std::to_string(error_.value_or(exit)) +
         ").");
  }
}

void TransactionResult::ended_early() {
  if (!done()) fail("PackageKit berhenti sebelum pembaruan selesai dipasang.");
}

void TransactionResult::call_failed(const std::string& message) {
  if (!done()) fail("PackageKit menolak pemasangan pembaruan: " + message);
}

SystemInstall install_with_packagekit(const std::string& bus_address,
                                      const std::filesystem::path& package,
                                      const std::atomic<bool>& stopping) {
  ThreadContext context;
  GError* error = nullptr;
  Connection bus(g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!bus) {
    g_error_free(error);
    return {};
  }
  TransactionResult result;
  bool reached = packagekit_present(context, bus.get(), stopping) &&
                 run_transaction(context, bus.get(), package, stopping, result);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  // An ending application cut the calls short: what they answered says nothing.
  if (stopping && !result.installed()) {
    return {SystemInstall::Outcome::failed,
            "Pemasangan pembaruan terhenti karena aplikasi ditutup."};
  }
  if (!reached) return {};
  return result.result();
}

SystemInstall install_with_system_packagekit(const std::filesystem::path& package,
                                             const std::atomic<bool>& stopping) {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!address) return {};
  std::string bus_address = address;
  g_free(address);
  return install_with_packagekit(bus_address, package, stopping);
}

}  // namespace sorvani::updater
