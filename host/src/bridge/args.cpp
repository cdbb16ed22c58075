/*
 * Gives typed access to a command's JSON argument object. The constructor accepts an object, or
 * null as an empty object. Every getter looks up the key, treats null like an absent key, checks
 * the JSON type, and throws ArgumentError naming the key and the command when the check fails. The
 * required getters call the optional ones and turn nullopt into a missing-key error.
 */
#include "bridge/args.hpp"

namespace sorvani::bridge {

namespace {
// Bound to object_ when the arguments are null; it lives for the whole program because object_ is
// only a reference.
const nlohmann::json kEmptyObject = nlohmann::json::object();
}

Args::Args(std::string_view command, const nlohmann::json& object)
    : command_(command), object_(object.is_object() ? object : kEmptyObject) {
  if (!object.is_object() && !object.is_null()) {
    throw ArgumentError("invalid args for command " + command_ + ": expected an object");
  }
}

const nlohmann::json* Args::find(std::string_view key) const {
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

void Args::missing(std::string_view key) const {
  throw ArgumentError("command " + command_ + " missing required key " + std::string(key));
}

void Args::mistyped(std::string_view key, std::string_view expected) const {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + command_ +
                      "`: expected " + std::string(expected));
}

std::string Args::string(std::string_view key) const {
  auto value = optional_string(key);
  if (!value) missing(key);
  return *value;
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  const auto* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) mistyped(key, "a string");
  return value->get<std::string>();
}

std::int64_t Args::integer(std::string_view key) const {
  auto value = optional_integer(key);
  if (!value) missing(key);
  return *value;
}

std::optional<std::int64_t> Args::optional_integer(std::string_view key) const {
  const auto* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  // Accepts signed and unsigned integers; a float such as 3.0 is refused.
  if (!value->is_number_integer()) mistyped(key, "an integer");
  return value->get<std::int64_t>();
}

nlohmann::json Args::value(std::string_view key) const {
  const auto* value = find(key);
  return value ? *value : nlohmann::json(nullptr);
}

}  // namespace sorvani::bridge
