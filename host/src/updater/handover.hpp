#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/unique_fd.hpp"
#include "updater/config.hpp"
#include "updater/packagekit.hpp"

namespace sorvani::updater {

// Opens a file with the desktop's default handler; nullopt when it opened, else the reason.
using OpenWithDefaultHandler = std::function<std::optional<std::string>(const std::string& path)>;
// Installs a package through the system's package manager and waits for the outcome.
using InstallWithSystem = std::function<SystemInstall(const std::filesystem::path& package,
                                                      const std::atomic<bool>& stopping)>;

// The ways a verified package is installed, tried in this order.
struct Installers {
  InstallWithSystem install_with_system;
  OpenWithDefaultHandler open_with_default_handler;
};

// Where a verified package went.
enum class HandedOver {
  // Installed by the system's package manager: the application starts the new version.
  installed,
  // Opened with the desktop's default handler, where the user finishes the installation.
  opened_on_desktop,
};

// A package being downloaded, in a private temporary folder of its own (mode 0700) that is
// removed with everything in it when the object ends, unless the package was handed over.
class PackageFile {
 public:
  // Creates the folder and, open for writing, a file named after the address's last segment.
  // Throws UpdateError.
  PackageFile(const std::string& url, const Config& config);
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  const std::filesystem::path& path() const { return file_; }
  // Where the download writes, until finish_writing().
  int descriptor() const { return fd_.get(); }
  // Closes the file; throws UpdateError when what was written cannot be stored.
  void finish_writing();
  // Leaves the folder in place for the installer, which reads it after this process ends.
  void keep() { keep_ = true; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  common::UniqueFd fd_;
  bool keep_ = false;
};

// Installs a verified package through the system's package manager, waiting for it, or where
// there is none by opening the package with the desktop's default handler. Throws UpdateError
// when the installation fails or cannot be started.
HandedOver hand_over(const std::filesystem::path& package, const Installers& installers,
                     const std::atomic<bool>& stopping);

}  // namespace sorvani::updater
