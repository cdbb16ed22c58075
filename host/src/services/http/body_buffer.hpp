#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace sorvani::services::http {

// The bytes of a response body that have come in and wait to be read. They are kept as the
// pieces libcurl handed over, so taking from the front moves nothing and each piece's memory is
// given back as soon as it has been read.
class BodyBuffer {
 public:
  void append(const char* data, std::size_t size);
  // Takes up to `limit` bytes from the front.
  std::vector<std::uint8_t> take(std::size_t limit);
  // Drops every byte and the memory that held them; answers how many bytes that was.
  std::size_t clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::deque<std::vector<std::uint8_t>> pieces_;
  // How much of the first piece was taken already.
  std::size_t taken_ = 0;
  std::size_t size_ = 0;
};

}  // namespace sorvani::services::http
