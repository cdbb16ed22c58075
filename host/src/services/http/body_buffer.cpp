/*
 * Queues incoming body bytes as separate pieces and hands them out from the front. taken_ is an
 * offset into the first piece, and size_ is the running total of unread bytes.
 */
#include "services/http/body_buffer.hpp"

#include <algorithm>

namespace sorvani::services::http {

void BodyBuffer::append(const char* data, std::size_t size) {
  // An empty append adds no piece.
  if (size == 0) return;
  pieces_.emplace_back(data, data + size);
  size_ += size;
}

std::vector<std::uint8_t> BodyBuffer::take(std::size_t limit) {
  std::vector<std::uint8_t> chunk;
  // A limit of 0 returns an empty vector.
  chunk.reserve(std::min(limit, size_));
  while (!pieces_.empty() && chunk.size() < limit) {
    const std::vector<std::uint8_t>& piece = pieces_.front();
    // With pieces of 5 and 3 bytes and taken_ at 2, take(4) copies 3 bytes, pops the first piece,
    // then copies 1 byte and leaves taken_ at 1.
    std::size_t count = std::min(piece.size() - taken_, limit - chunk.size());
    auto from = piece.begin() + static_cast<std::ptrdiff_t>(taken_);
    chunk.insert(chunk.end(), from, from + static_cast<std::ptrdiff_t>(count));
    taken_ += count;
    if (taken_ == piece.size()) {
      pieces_.pop_front();
      taken_ = 0;
    }
  }
  size_ -= chunk.size();
  return chunk;
}

std::size_t BodyBuffer::clear() {
  std::size_t dropped = size_;
  // Resets the offset together with the pieces, so the next append starts reading from its first
  // byte.
  pieces_ = {};
  taken_ = 0;
  size_ = 0;
  return dropped;
}

}  // namespace sorvani::services::http
