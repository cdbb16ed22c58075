/*
 * Parses one HTTP Range header against a file's size. Anything not understood falls back to the
 * whole file; a range starting past the end gives nullopt.
 */
#include "shell/gtk/byte_ranges.hpp"

#include <algorithm>
#include <string>

namespace sorvani::shell {

namespace {

std::optional<std::uint64_t> number(const std::string& digits) {
  // Capping the length at 18 digits keeps stoull below 2^64, so it cannot throw on overflow.
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(digits);
}

}  // namespace

std::optional<ByteRange> requested_range(const char* header, std::uint64_t size) {
  const ByteRange whole{0, size ? size - 1 : 0, false};
  if (!header) return whole;
  std::string text(header);
  if (!text.starts_with("bytes=") || text.find(',') != std::string::npos) return whole;
  text.erase(0, 6);
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return whole;
  const std::string first = text.substr(0, dash);
  const std::string last = text.substr(dash + 1);
  if (first.empty()) {
    auto suffix = number(last);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return std::nullopt;
    // A suffix of 500 on a 1000-byte file gives bytes 500 to 999. A suffix of 5000 on the same
    // file starts at 0.
    return ByteRange{*suffix >= size ? 0 : size - *suffix, size - 1, true};
  }
  auto start = number(first);
  if (!start) return whole;
  // "bytes=1000-" on a 1000-byte file, or any start on an empty file, lies wholly outside the
  // file.
  if (*start >= size) return std::nullopt;
  ByteRange range{*start, size - 1, true};
  if (!last.empty()) {
    auto end = number(last);
    if (!end || *end < *start) return whole;
    // "bytes=200-5000" on a 1000-byte file is cut to 200 to 999.
    range.last = std::min(*end, size - 1);
  }
  return range;
}

}  // namespace sorvani::shell
