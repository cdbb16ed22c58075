#include "bridge/reply.hpp"

namespace sorvani::bridge {

Reply Reply::json(Json value) {
  Reply reply;
  reply.kind = Kind::Json;
  reply.value = std::move(value);
  return reply;
}

Reply Reply::null() { return json(Json(nullptr)); }

Reply Reply::data(std::vector<std::uint8_t> bytes) {
  Reply reply;
  reply.kind = Kind::Bytes;
  reply.bytes = std::move(bytes);
  return reply;
}

Reply Reply::failure(std::string text) {
  Reply reply;
  reply.kind = Kind::Error;
  reply.error = std::move(text);
  return reply;
}

}  // namespace sorvani::bridge
