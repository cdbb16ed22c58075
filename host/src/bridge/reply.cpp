/*
 * Builds Reply values of each kind and encodes them as the prefixed text sent to the page. JSON
 * goes through json_text, so invalid UTF-8 is replaced rather than thrown.
 */
#include "bridge/reply.hpp"

#include <glib.h>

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
  // An indent of -1 gives compact output, and the replace handler writes U+FFFD for invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string page_text(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Json:
      return "j" + json_text(reply.value);
    case Reply::Kind::Bytes: {
      // Written in place after the kind: four characters for every three bytes, rounded up.
      std::string text(1 + (reply.bytes.size() + 2) / 3 * 4, 'b');
      gint state = 0;
      gint save = 0;
      // The encoder writes straight into the string after the prefix. For 5 bytes, (5 + 2) / 3 * 4
      // = 8 characters are reserved, and resize keeps only what was written.
      gsize length = g_base64_encode_step(reply.bytes.data(), reply.bytes.size(), FALSE,
                                          text.data() + 1, &state, &save);
      length += g_base64_encode_close(FALSE, text.data() + 1 + length, &state, &save);
      text.resize(1 + length);
      return text;
    }
    case Reply::Kind::Error:
      break;
  }
  // The error kind leaves the switch and is sent as a JSON string.
  return "e" + json_text(Json(reply.error));
}

}  // namespace sorvani::bridge
