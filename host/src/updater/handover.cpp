#include "updater/handover.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "updater/error.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <random>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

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
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) {
    bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                c == '.' || c == '-' || c == '_' || c == '+';
    if (!safe) c = '_';
  }
  if (name.empty() || name[0] == '.') name = "sorvani-update." + config.installer_kind;
  return name;
}

#ifdef _WIN32

fs::path make_private_folder() {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path folder = fs::temp_directory_path() / ("sorvani-update-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
  }
  throw UpdateError("the temporary folder for the update could not be created");
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Quotes one argument so that CommandLineToArgvW reads it back unchanged.
std::wstring quote(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The running process's own arguments, without the program name, each quoted.
std::wstring own_arguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring joined;
  for (int i = 1; arguments && i < count; ++i) joined += L" " + quote(arguments[i]);
  LocalFree(arguments);
  return joined;
}

std::string shell_error_text(INT_PTR code) {
  switch (code) {
    case 0:
    case SE_ERR_OOM:
      return "the system is out of memory or resources";
    case ERROR_FILE_NOT_FOUND:
      return "the installer file was not found";
    case ERROR_PATH_NOT_FOUND:
      return "the installer's path was not found";
    case ERROR_BAD_FORMAT:
      return "the installer is not a valid program";
    case SE_ERR_ACCESSDENIED:
      return "access to the installer was denied";
    case SE_ERR_SHARE:
      return "a sharing violation occurred";
    case SE_ERR_ASSOCINCOMPLETE:
      return "the installer's file association is incomplete";
    case SE_ERR_NOASSOC:
      return "no application is associated with the installer";
    case SE_ERR_DLLNOTFOUND:
      return "a library the installer needs was not found";
    default:
      return "the installer could not be started (shell error " + std::to_string(code) + ")";
  }
}

void start_installer(const fs::path& package, const Config& config) {
  bool passive = config.install_mode == "passive";
  std::wstring file;
  std::wstring parameters;
  if (config.installer_kind == "msi") {
    file = L"msiexec.exe";
    parameters = L"/i " + quote(package.wstring()) + (passive ? L" /qb+" : L"") +
                 L" /promptrestart AUTOLAUNCHAPP=True";
  } else {
    file = package.wstring();
    parameters = std::wstring(passive ? L"/P " : L"") + L"/UPDATE /R /ARGS" + own_arguments();
  }
  HINSTANCE started =
      ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  INT_PTR code = reinterpret_cast<INT_PTR>(started);
  if (code <= 32) throw UpdateError(shell_error_text(code));
}

#else

fs::path make_private_folder() {
  std::string folder = (fs::temp_directory_path() / "sorvani-update-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    throw UpdateError("the temporary folder for the update could not be created: " +
                      std::string(std::strerror(errno)));
  }
  return folder;
}

#endif

}  // namespace

PackageFile::PackageFile(const std::string& url, const Config& config)
    : folder_(make_private_folder()), file_(folder_ / package_file_name(url, config)) {
#ifdef _WIN32
  fd_.reset(
      ::_wopen(file_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE));
#else
  fd_.reset(::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
#endif
  if (!fd_.valid()) {
    std::string reason = std::strerror(errno);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw UpdateError("the update package could not be written to " + file_.string() + ": " +
                      reason);
  }
}

PackageFile::~PackageFile() {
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

HandedOver hand_over(const fs::path& package, [[maybe_unused]] const Config& config,
                     [[maybe_unused]] const Installers& installers,
                     [[maybe_unused]] const std::atomic<bool>& stopping) {
#ifdef _WIN32
  start_installer(package, config);
  return HandedOver::installer_started;
#else
  SystemInstall installed = installers.install_with_system(package, stopping);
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
#endif
}

}  // namespace sorvani::updater
