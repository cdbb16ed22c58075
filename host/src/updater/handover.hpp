#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "updater/config.hpp"

namespace sorvani::updater {

// Opens a file with the desktop's default handler; nullopt when it opened, else the reason.
using OpenWithDefaultHandler = std::function<std::optional<std::string>(const std::string& path)>;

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
  int descriptor() const { return fd_; }
  // Closes the file; throws UpdateError when what was written cannot be stored.
  void finish_writing();
  // Leaves the folder in place for the installer, which reads it after this process ends.
  void keep() { keep_ = true; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  int fd_ = -1;
  bool keep_ = false;
};

// Starts the installation of a verified package: on Windows the installer itself with the
// arguments for its kind, elsewhere the package opened with the desktop's default handler.
// Throws UpdateError when it cannot be started.
void hand_over(const std::filesystem::path& package, const Config& config,
               const OpenWithDefaultHandler& open_with_default_handler);

}  // namespace sorvani::updater
