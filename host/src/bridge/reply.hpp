#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sorvani::bridge {

using Json = nlohmann::json;

// What a command answers: a JSON result, raw bytes, or a failure with its error text.
struct Reply {
  enum class Kind { Json, Bytes, Error };

  Kind kind = Kind::Json;
  Json value;
  std::vector<std::uint8_t> bytes;
  std::string error;

  static Reply json(Json value);
  static Reply null();
  static Reply data(std::vector<std::uint8_t> bytes);
  static Reply failure(std::string text);

  bool ok() const { return kind != Kind::Error; }
};

// Delivers a command's reply. May be called from any thread, exactly once; the reply is
// handed to the main thread before it reaches the page.
using Responder = std::function<void(Reply)>;

// A reply as it goes to the page: one text whose first character says what follows. "j" and
// the JSON result; "b" and the bytes in base64; "e" and the failure's text as a JSON string.
// Never throws: text that is not valid UTF-8 (bytes from a server, a file name, a system
// message) is written with U+FFFD in place of the bad bytes, so a reply built from outside
// input always reaches the page.
std::string page_text(const Reply& reply);

// JSON text of `value`, never throwing on invalid UTF-8 (see page_text).
std::string json_text(const Json& value);

// Who is calling: the window's label and the calling page's origin.
struct Caller {
  std::string window_label;
  std::string origin;
};

}  // namespace sorvani::bridge
