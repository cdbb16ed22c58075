/*
 * Builds the refusal texts for oversized command arguments and event payloads, quoting each limit
 * in whole MiB.
 */
#include "bridge/limits.hpp"

namespace sorvani::bridge {

namespace {

// Integer division rounds down, so 32 * 1024 * 1024 bytes prints "32 MiB".
std::string mebibytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

}  // namespace

std::string args_too_large(std::string_view command) {
  return "Argumen perintah " + std::string(command) + " terlalu besar (paling banyak " +
         mebibytes(kMaxCommandArgsBytes) + ").";
}

std::optional<std::string> payload_refusal(std::string_view event, const Json& payload) {
  // The payload is measured as the compact JSON text that json_text produces.
  if (json_text(payload).size() <= kMaxEventPayloadBytes) return std::nullopt;
  return "Isi peristiwa " + std::string(event) + " terlalu besar (paling banyak " +
         mebibytes(kMaxEventPayloadBytes) + ").";
}

}  // namespace sorvani::bridge
