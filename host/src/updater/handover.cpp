/*
 * Gives a downloaded update package a place of its own and hands the verified package to an
 * installer. PackageFile makes a fresh 0700 folder with mkdtemp, names the file after the
 * address's last path segment and opens it exclusively. The download writes through descriptor(),
 * then finish_writing() closes the file. The destructor removes the folder unless keep() was
 * called. hand_over tries the system installer first and falls back to the desktop's default
 * handler only when the system installer is unavailable.
 */
#include "updater/handover.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "updater/error.hpp"

namespace sorvani::updater {
namespace {

namespace fs = std::filesystem;

// The last segment of the address's path, reduced to characters safe in a file name.
std::string package_file_name(const std::string& url, const Config& config) {
  std::string path;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* part = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed.get(), CURLUPART_PATH, &part, 0) == CURLUE_OK) {
    path = part;
    curl_free(part);
  }
  // When the address does not parse, `path` stays empty; find_last_of then gives npos, and npos +
  // 1 wraps to 0. A path "/dl/app 1.0.deb" gives "app 1.0.deb", which the loop turns into
  // "app_1.0.deb". The query never reaches the name, since only the path part is taken.
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) {
    bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                c == '.' || c == '-' || c == '_' || c == '+';
    if (!safe) c = '_';
  }
  // A leading dot would make the file hidden, or be "." or "..". Such names and empty ones fall
  // back to, for example, "sorvani-update.deb" when installer_kind is "deb".
  if (name.empty() || name[0] == '.') name = "sorvani-update." + config.installer_kind;
  return name;
}

fs::path make_private_folder() {
  std::string folder = (fs::temp_directory_path() / "sorvani-update-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    throw UpdateError("the temporary folder for the update could not be created: " +
                      std::string(std::strerror(errno)));
  }
  return folder;
}

}  // namespace

PackageFile::PackageFile(const std::string& url, const Config& config)
    : folder_(make_private_folder()), file_(folder_ / package_file_name(url, config)) {
  // O_EXCL makes creation fail, rather than open the file, if the name already exists.
  fd_.reset(::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd_.valid()) {
    std::string reason = std::strerror(errno);
    std::error_code ignored;
    // The folder is removed here because a throwing constructor means the destructor never runs.
    fs::remove_all(folder_, ignored);
    throw UpdateError("the update package could not be written to " + file_.string() + ": " +
                      reason);
  }
}

PackageFile::~PackageFile() {
  // The descriptor is closed before the folder is removed.
  fd_.reset();
  if (keep_) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void PackageFile::finish_writing() {
  if (const int code = fd_.close()) {
    throw UpdateError("the update package could not be written to " + file_.string() + ": " +
                      std::strerror(code));
  }
}

HandedOver hand_over(const fs::path& package, const Installers& installers,
                     const std::atomic<bool>& stopping) {
  SystemInstall installed = installers.install_with_system(package, stopping);
  // A failed system install throws at once. Only the unavailable outcome breaks out to try the
  // default handler.
  switch (installed.outcome) {
    case SystemInstall::Outcome::installed:
      return HandedOver::installed;
    case SystemInstall::Outcome::failed:
      throw UpdateError(installed.failure);
    case SystemInstall::Outcome::unavailable:
      break;
  }
  if (auto failure = installers.open_with_default_handler(package.string())) {
    throw UpdateError(*failure);
  }
  return HandedOver::opened_on_desktop;
}

}  // namespace sorvani::updater
