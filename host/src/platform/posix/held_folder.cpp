#include "platform/held_folder.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sorvani::platform {

namespace {

// A new file beside the one that is to take its name. Removed at the end of its scope unless it
// took the name.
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
  int create(std::string_view prefix) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::uint64_t random = 0;
      if (::getrandom(&random, sizeof random, 0) != sizeof random) return errno;
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "-%016llx.tmp", static_cast<unsigned long long>(random));
      std::string name = "." + std::string(prefix) + suffix;
      file_.reset(::openat(folder_, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file_.valid()) {
        name_ = std::move(name);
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

}  // namespace

HeldFolder::HeldFolder(const std::filesystem::path& path)
    : folder_(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

HeldFolder::Entry HeldFolder::look(const std::string& name) const {
  Entry entry;
  struct stat status {};
  if (::fstatat(folder_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) entry.error = errno;
    return entry;
  }
  entry.kind = S_ISLNK(status.st_mode)   ? EntryKind::link
               : S_ISREG(status.st_mode) ? EntryKind::regular
                                         : EntryKind::other;
  entry.mode = status.st_mode & 0777;
  if (entry.kind == EntryKind::regular &&
      ::faccessat(folder_.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
    entry.write_error = errno;
  }
  return entry;
}

HeldFolder::Read HeldFolder::read(const std::string& name, std::size_t limit) const {
  Read read;
  const common::UniqueFd in(
      ::openat(folder_.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat status {};
  if (!in.valid() || ::fstat(in.get(), &status) != 0) {
    read.error = errno;
    return read;
  }
  read.not_regular = !S_ISREG(status.st_mode);
  read.too_large = static_cast<std::uint64_t>(status.st_size) > limit;
  if (read.not_regular || read.too_large) return read;
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = errno;
      return read;
    }
    if (n == 0) return read;
    // The file may grow while it is read.
    if (read.bytes.size() + static_cast<std::size_t>(n) > limit) {
      read.too_large = true;
      read.bytes.clear();
      return read;
    }
    read.bytes.insert(read.bytes.end(), buffer, buffer + n);
  }
}

int HeldFolder::replace(const std::string& name, std::string_view text,
                        std::optional<unsigned> mode, std::string_view prefix) const {
  Temporary temporary(folder_.get());
  int error = temporary.create(prefix);
  if (!error && mode && ::fchmod(temporary.fd(), static_cast<mode_t>(*mode)) != 0) error = errno;
  if (!error) error = common::write_all(temporary.fd(), text.data(), text.size());
  if (!error && ::fsync(temporary.fd()) != 0) error = errno;
  if (!error) error = temporary.close();
  if (!error) error = temporary.rename_to(name);
  if (error) return error;
  sync_folder(folder_.get());
  return 0;
}

}  // namespace sorvani::platform
