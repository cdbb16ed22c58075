#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace sorvani::platform {

using Bytes = std::span<const std::uint8_t>;

// Hands `use` the whole contents of the file at `path`, mapped read-only into memory: the system
// pages them in and out, nothing is copied. 0, or the error number when the file cannot be opened
// or mapped. Exceptions of `use` reach the caller, the mapping released.
int with_mapped_file(const std::filesystem::path& path, const std::function<void(Bytes)>& use);

// Hands `take` the contents of the file at `path` piece by piece, in order; 0, or the error
// number when it cannot be read.
int read_in_pieces(const std::filesystem::path& path, const std::function<void(Bytes)>& take);

}  // namespace sorvani::platform
