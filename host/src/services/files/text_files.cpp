#include "services/files/text_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace sorvani::services {

namespace {

std::string failure_text(const char* action, const std::string& path, int code) {
  return std::string("failed to ") + action + " " + path + ": " +
         std::error_code(code, std::generic_category()).message();
}

// Closes the descriptor at the end of its scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bridge::Reply read_file(const std::filesystem::path& file, const std::string& shown) {
  // The canonical path holds no link; one put in its place since the check is not followed.
  Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (in.fd < 0) return bridge::Reply::failure(failure_text("read", shown, errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return bridge::Reply::failure(failure_text("read", shown, errno));
    if (n == 0) break;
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

bridge::Reply write_file(const std::filesystem::path& file, const std::string& shown,
                         const std::string& text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return bridge::Reply::failure(failure_text("write", shown, errno));
  int error = write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error ? bridge::Reply::failure(failure_text("write", shown, error))
               : bridge::Reply::null();
}

bridge::Reply forbidden(const std::string& path) {
  return bridge::Reply::failure("forbidden path: " + path);
}

}  // namespace

void register_text_files(bridge::Dispatcher& dispatcher, const FileGrants& grants) {
  dispatcher.add("fs.readTextFile", [&grants](const bridge::Args& args, const bridge::Caller&,
                                              bridge::Responder respond) {
    const std::string path = args.string("path");
    auto file = grants.resolve(path);
    respond(file ? read_file(*file, path) : forbidden(path));
  });
  dispatcher.add("fs.writeTextFile", [&grants](const bridge::Args& args, const bridge::Caller&,
                                               bridge::Responder respond) {
    const std::string path = args.string("path");
    const std::string text = args.string("text");
    auto file = grants.resolve(path);
    respond(file ? write_file(*file, path, text) : forbidden(path));
  });
}

}  // namespace sorvani::services
