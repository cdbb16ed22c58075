#include "services/files/text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace sorvani::services {

namespace {

std::string failure_text(const char* action, const std::string& path, const std::string& why) {
  return std::string("failed to ") + action + " " + path + ": " + why;
}

std::string system_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

const std::string kTooLarge = "larger than " + std::to_string(kMaxTextFileSize >> 20) + " MiB";

bridge::Reply forbidden(const std::string& path) {
  return bridge::Reply::failure("forbidden path: " + path);
}

// An open file, closed at the end of its scope.
struct Descriptor {
  int fd = -1;
  std::uint64_t size = 0;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the granted file itself: never through a link put in its place (refused like any path
// that is not granted), never a device or pipe that could keep the worker waiting.
bridge::Reply open_granted(const GrantedFile& file, int flags, const char* action,
                           const std::string& shown, Descriptor& out) {
  out.fd = ::openat(file.folder(), file.name().c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                    0666);
  if (out.fd < 0 && errno == ELOOP) return forbidden(shown);
  if (out.fd < 0) return bridge::Reply::failure(failure_text(action, shown, system_text(errno)));
  struct stat status {};
  if (::fstat(out.fd, &status) != 0) {
    return bridge::Reply::failure(failure_text(action, shown, system_text(errno)));
  }
  if (!S_ISREG(status.st_mode)) {
    return bridge::Reply::failure(failure_text(action, shown, "not a regular file"));
  }
  out.size = static_cast<std::uint64_t>(status.st_size);
  return bridge::Reply::null();
}

bridge::Reply read_file(const GrantedFile& file, const std::string& shown) {
  Descriptor in;
  if (bridge::Reply opened = open_granted(file, O_RDONLY, "read", shown, in); !opened.ok()) {
    return opened;
  }
  const bridge::Reply too_large =
      bridge::Reply::failure(failure_text("read", shown, "the file is " + kTooLarge));
  if (in.size > kMaxTextFileSize) return too_large;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bridge::Reply::failure(failure_text("read", shown, system_text(errno)));
    if (n == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxTextFileSize) return too_large;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bridge::Reply::data(std::move(bytes));
}

// Writes all of `text`; 0 or the error number.
int write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

bridge::Reply write_file(const GrantedFile& file, const std::string& shown,
                         const std::string& text) {
  if (text.size() > kMaxTextFileSize) {
    return bridge::Reply::failure(failure_text("write", shown, "the text is " + kTooLarge));
  }
  Descriptor out;
  if (bridge::Reply opened = open_granted(file, O_WRONLY | O_CREAT, "write", shown, out);
      !opened.ok()) {
    return opened;
  }
  int error = ::ftruncate(out.fd, 0) == 0 ? write_all(out.fd, text) : errno;
  int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error ? bridge::Reply::failure(failure_text("write", shown, system_text(error)))
               : bridge::Reply::null();
}

}  // namespace

void register_text_files(bridge::Dispatcher& dispatcher, const FileGrants& grants,
                         WorkQueue& work) {
  dispatcher.add(
      "fs.readTextFile",
      [&grants, &work](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        std::string path = args.string("path");
        auto file = grants.find(path);
        if (!file) return respond(forbidden(path));
        work.post([file, path = std::move(path), respond] { respond(read_file(*file, path)); });
      });
  dispatcher.add(
      "fs.writeTextFile",
      [&grants, &work](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        std::string path = args.string("path");
        std::string text = args.string("text");
        auto file = grants.find(path);
        if (!file) return respond(forbidden(path));
        work.post([file, path = std::move(path), text = std::move(text), respond] {
          respond(write_file(*file, path, text));
        });
      });
}

}  // namespace sorvani::services
