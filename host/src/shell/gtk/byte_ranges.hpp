#pragma once

#include <cstdint>
#include <optional>

namespace sorvani::shell {

// The bytes a request's Range header asks of a file of `size` bytes.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  // False when the header asked for the whole file (none, several ranges, or one not understood).
  bool partial = false;
};

// The range "bytes=first-last", "bytes=first-" or "bytes=-suffix" asks for, cut to the file;
// nullopt for one that lies wholly outside it (answered 416).
std::optional<ByteRange> requested_range(const char* header, std::uint64_t size);

}  // namespace sorvani::shell
