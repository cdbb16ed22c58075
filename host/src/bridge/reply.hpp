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

// Who is calling: the window's label and the calling page's origin.
struct Caller {
  std::string window_label;
  std::string origin;
};

}  // namespace sorvani::bridge
