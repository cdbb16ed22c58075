#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvani::updater {

// How handing a package to the system's package manager ended.
struct SystemInstall {
  enum class Outcome {
    installed,
    failed,
    // No package manager answers on the system bus: the package goes to the desktop instead.
    unavailable,
  };
  Outcome outcome = Outcome::unavailable;
  // Why it failed, for the page.
  std::string failure;
};

// PackageKit's exit and error codes this updater tells apart.
inline constexpr std::uint32_t kPackageKitExitSuccess = 1;
inline constexpr std::uint32_t kPackageKitExitCancelled = 3;
inline constexpr std::uint32_t kPackageKitErrorTransactionCancelled = 17;
inline constexpr std::uint32_t kPackageKitErrorNotAuthorized = 48;

// Follows the signals of one PackageKit transaction to its end.
class TransactionResult {
 public:
  // ErrorCode: the first one names the failure.
  void error_code(std::uint32_t code, const std::string& details);
  // Finished with PackageKit's exit code.
  void finished(std::uint32_t exit);
  // The transaction went away (Destroy), or the daemon left the bus, before Finished.
  void ended_early();
  // A call of the transaction was refused; the text is D-Bus's message.
  void call_failed(const std::string& message);

  bool done() const { return result_.has_value(); }
  bool installed() const { return done() && result_->outcome == SystemInstall::Outcome::installed; }
  // Only once done().
  const SystemInstall& result() const { return *result_; }

 private:
  void fail(std::string text);

  std::optional<SystemInstall> result_;
  std::optional<std::uint32_t> error_;
  std::string error_details_;
};

// Installs the package file through PackageKit on the message bus at `bus_address` and waits
// for the transaction to end; the system's policy agent asks the user to authorise it. Answers
// `unavailable` when the bus cannot be reached or no PackageKit owns or can be started under its
// name. Blocks, so it runs on worker threads only; `stopping` ends the wait with a failure and
// cancels a transaction that was under way.
SystemInstall install_with_packagekit(const std::string& bus_address,
                                      const std::filesystem::path& package,
                                      const std::atomic<bool>& stopping);

// The same on the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket).
SystemInstall install_with_system_packagekit(const std::filesystem::path& package,
                                             const std::atomic<bool>& stopping);

}  // namespace sorvani::updater
