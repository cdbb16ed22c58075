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

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WireReply to_wire(Reply reply) {
  switch (reply.kind) {
    case Reply::Kind::Json:
      return WireReply{200, "OK", "application/json", json_text(reply.value)};
    case Reply::Kind::Bytes:
      return WireReply{200, "OK", "application/octet-stream",
                       std::string(reply.bytes.begin(), reply.bytes.end())};
    case Reply::Kind::Error:
      break;
  }
  return WireReply{400, "Bad Request", "application/json", json_text(Json(reply.error))};
}

}  // namespace sorvani::bridge
