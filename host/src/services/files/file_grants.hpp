#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

namespace sorvani::services {

// The files the user picked in a dialog during this run: the only paths the page may read or
// write. Paths are kept and compared in canonical form (symbolic links resolved, "." and ".."
// removed), so no spelling of another file, and no link pointing elsewhere, passes for a
// granted one. Thread-safe.
class FileGrants {
 public:
  void grant(const std::filesystem::path& path);

  // The canonical form of `path` when it names a granted file.
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> granted_;
};

}  // namespace sorvani::services
