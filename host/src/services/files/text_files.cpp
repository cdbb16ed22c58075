#include "services/files/text_files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/unique_fd.hpp"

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

// An open file and its size.
struct Descriptor {
  common::UniqueFd fd;
  std::uint64_t size = 0;
};

// Opens the granted file itself: never through a link put in its place (refused like any path
// that is not granted), never a device or pipe that could keep the worker waiting.
bridge::Reply open_granted(const GrantedFile& file, int flags, const char* action,
                           const std::string& shown, Descriptor& out) {
  out.fd.reset(::openat(file.folder(), file.name().c_str(),
                        flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (!out.fd.valid() && errno == ELOOP) return forbidden(shown);
  if (!out.fd.valid())
    return bridge::Reply::failure(failure_text(action, shown, system_text(errno)));
  struct stat status {};
  if (::fstat(out.fd.get(), &status) != 0) {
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
    ssize_t n = ::read(in.fd.get(), buffer, sizeof buffer);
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

// A new file beside the granted one that is to take its name. Removed at the end of its scope
// unless it took the name.
class Temporary {
 public:
  explicit Temporary(int folder) : folder_(folder) {}
  ~Temporary() {
    if (!name_.empty() && !renamed_) ::unlinkat(folder_, name_.c_str(), 0);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Creates the file under a random name that no other file has (a hidden one, so a file manager
  // does not show it while it exists), readable and writable as a new file of the folder would
  // be; 0 or the error number.
  int create() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::uint64_t random = 0;
      if (::getrandom(&random, sizeof random, 0) != sizeof random) return errno;
      char name[32];
      std::snprintf(name, sizeof name, ".sorvani-%016llx.tmp",
                    static_cast<unsigned long long>(random));
      file_.reset(
          ::openat(folder_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file_.valid()) {
        name_ = name;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return file_.get(); }

  // Closes the written file; 0 or the error number of the last write the system reports.
  int close() { return file_.close(); }

  // Gives the file the name `name` in the folder, replacing what had it; 0 or the error number.
  int rename_to(const std::string& name) {
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return errno;
    renamed_ = true;
    return 0;
  }

 private:
  static constexpr int kAttempts = 8;

  int folder_;
  common::UniqueFd file_;
  std::string name_;
  bool renamed_ = false;
};

// Makes a rename in the folder durable. Best effort: the file has its new content for every
// reader already, and should the rename not reach the disk before a crash, the old file is
// there whole.
void sync_folder(int folder) {
  const common::UniqueFd opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.valid()) ::fsync(opened.get());
}

// The text is written to a new file in the granted folder, flushed to the disk, and only then
// takes the granted file's name in one step: a write that fails part way (a full disk, an I/O
// error) leaves the old file whole. A link in the file's place is refused as on reading, and the
// new file keeps the old one's permissions.
bridge::Reply write_file(const GrantedFile& file, const std::string& shown,
                         const std::string& text) {
  auto failed = [&shown](int error) {
    return bridge::Reply::failure(failure_text("write", shown, system_text(error)));
  };
  if (text.size() > kMaxTextFileSize) {
    return bridge::Reply::failure(failure_text("write", shown, "the text is " + kTooLarge));
  }
  std::optional<mode_t> mode;
  struct stat old {};
  if (::fstatat(file.folder(), file.name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(old.st_mode)) return forbidden(shown);
    if (!S_ISREG(old.st_mode)) {
      return bridge::Reply::failure(failure_text("write", shown, "not a regular file"));
    }
    // A file this process could not write stays as it is.
    if (::faccessat(file.folder(), file.name().c_str(), W_OK, AT_EACCESS) != 0) {
      return failed(errno);
    }
    mode = old.st_mode & 0777;
  } else if (errno != ENOENT) {
    return failed(errno);
  }

  Temporary temporary(file.folder());
  int error = temporary.create();
  if (!error && mode && ::fchmod(temporary.fd(), *mode) != 0) error = errno;
  if (!error) error = write_all(temporary.fd(), text);
  if (!error && ::fsync(temporary.fd()) != 0) error = errno;
  if (!error) error = temporary.close();
  if (!error) error = temporary.rename_to(file.name());
  if (error) return failed(error);
  sync_folder(file.folder());
  return bridge::Reply::null();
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
