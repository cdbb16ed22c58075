#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvani::bridge {

// A missing or mistyped argument; the text names the argument and the command.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed access to a command's argument object. Every accessor throws ArgumentError
// before the command does anything, so a bad call never half-runs.
class Args {
 public:
  Args(std::string_view command, const nlohmann::json& object);

  std::string string(std::string_view key) const;
  std::optional<std::string> optional_string(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  // Any JSON value; null when absent.
  nlohmann::json value(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  [[noreturn]] void missing(std::string_view key) const;
  [[noreturn]] void mistyped(std::string_view key, std::string_view expected) const;

  std::string command_;
  const nlohmann::json& object_;
};

}  // namespace sorvani::bridge
