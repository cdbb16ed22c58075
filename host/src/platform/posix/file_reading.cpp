/*
 * Gives a file's bytes to a callback, either as one read-only mapping or through successive reads
 * into a 64 KiB buffer. Both open the file close-on-exec and return 0 or the error number. Mapping
 * and UniqueFd release the mapping and descriptor on every exit, including when the callback
 * throws.
 */
#include "platform/file_reading.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/unique_fd.hpp"

namespace sorvani::platform {

namespace {

// A read-only mapping, released at the end of its scope.
struct Mapping {
  void* address = MAP_FAILED;
  std::size_t size = 0;
  ~Mapping() {
    if (address != MAP_FAILED) ::munmap(address, size);
  }
};

}  // namespace

int with_mapped_file(const std::filesystem::path& path, const std::function<void(Bytes)>& use) {
  const common::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // errno comes from whichever of open or fstat failed.
  if (!in.valid() || ::fstat(in.get(), &status) != 0) return errno;
  Mapping mapping{.size = static_cast<std::size_t>(status.st_size)};
  // mmap refuses a zero length, so an empty file is handed over as an empty span without mapping.
  if (mapping.size == 0) {
    use({});
    return 0;
  }
  mapping.address = ::mmap(nullptr, mapping.size, PROT_READ, MAP_PRIVATE, in.get(), 0);
  if (mapping.address == MAP_FAILED) return errno;
  use({static_cast<const std::uint8_t*>(mapping.address), mapping.size});
  return 0;
}

int read_in_pieces(const std::filesystem::path& path, const std::function<void(Bytes)>& take) {
  const common::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return errno;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // The span points into the reused buffer and is valid only during this call.
    take({buffer.data(), static_cast<std::size_t>(n)});
  }
}

}  // namespace sorvani::platform
