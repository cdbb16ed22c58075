#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.hpp"

namespace sorvani::platform {

// What a name in a folder stands for, a link never followed.
enum class EntryKind { missing, regular, link, other };

// A folder held open since it was opened, and the files in it reached by their names there: they
// stay that folder's whatever happens to its path afterwards (the folder moved away, another put
// in its place, a link). Errors are the system's error numbers, 0 for none; a link where a file
// is read answers ELOOP.
class HeldFolder {
 public:
  // Holds the folder at `path`; held() tells whether it could be opened.
  explicit HeldFolder(const std::filesystem::path& path);
  bool held() const { return folder_.valid(); }

  struct Entry {
    int error = 0;
    EntryKind kind = EntryKind::missing;
    // The permission bits of a file, and why this process may not write it (0 when it may).
    unsigned mode = 0;
    int write_error = 0;
  };
  Entry look(const std::string& name) const;

  struct Read {
    int error = 0;
    bool not_regular = false;
    bool too_large = false;
    std::vector<std::uint8_t> bytes;
  };
  // Reads the regular file `name` whole, at most `limit` bytes (a file that grows past it while
  // it is read too); a device or pipe in its place never keeps the caller waiting.
  Read read(const std::string& name, std::size_t limit) const;

  // Gives `name` the content `text` in one step: written to a new hidden file beginning with
  // `prefix`, flushed to the disk, then renamed over `name`, so that a write failing part way
  // leaves the old file whole. The new file takes the permission bits `mode` when given.
  int replace(const std::string& name, std::string_view text, std::optional<unsigned> mode,
              std::string_view prefix) const;

 private:
  common::UniqueFd folder_;
};

}  // namespace sorvani::platform
