/*
 * Checks a page's PlayRequest and turns it into command-line arguments for mpv or VLC. It returns
 * a refusal text instead of arguments when the address, a header value or the start position is
 * not acceptable. The address must be an https URL that the given scope admits. The title is
 * cleaned for display rather than refused.
 */
#include "services/external_player/player_arguments.hpp"

#include <cmath>
#include <cstdio>

namespace sorvani::services::external_player {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool has_control(const std::string& text) {
  for (unsigned char c : text) {
    if (is_control(c)) return true;
  }
  return false;
}

bool has_space_or_control(const std::string& text) {
  for (unsigned char c : text) {
    if (is_control(c) || c == ' ') return true;
  }
  return false;
}

// Whole seconds, as both players read them.
std::string seconds_text(double seconds) {
  char text[32];
  // The value is floored before printing because %.0f alone would round. 12.9 becomes "12".
  std::snprintf(text, sizeof text, "%.0f", std::floor(seconds));
  return text;
}

}  // namespace

std::string displayable_title(const std::string& title) {
  std::string shown;
  bool space = false;
  for (unsigned char c : title) {
    if (is_control(c) || c == ' ') {
      // The gap is recorded only once something has been shown, so leading white space is dropped.
      // A gap still pending at the end is never written, so trailing white space goes too. "
      // a\n\tb " becomes "a b".
      space = !shown.empty();
      continue;
    }
    if (space) shown += ' ';
    space = false;
    shown += static_cast<char>(c);
  }
  return shown;
}

std::variant<std::vector<std::string>, std::string> player_arguments(
    PlayerKind player, const PlayRequest& request, const permissions::Scope& http_scope,
    const std::optional<std::string>& ipc_socket) {
  // rfind with position 0 tests only for a prefix. The scope is consulted only for addresses that
  // already passed the textual checks.
  if (request.url.rfind("https://", 0) != 0 || has_space_or_control(request.url) ||
      !permissions::admits(http_scope, request.url)) {
    return std::string("Alamat video ini tidak boleh dibuka di pemutar lain.");
  }
  // Header values are checked for control characters only, because spaces are normal inside a
  // Referer or User-Agent.
  if ((request.referer && has_control(*request.referer)) ||
      (request.user_agent && has_control(*request.user_agent))) {
    return std::string("Header video ini tidak valid.");
  }
  // Rejects NaN and both infinities as well as negatives, so seconds_text only ever sees a finite
  // value of zero or more.
  if (!std::isfinite(request.start) || request.start < 0) {
    return std::string("Posisi mulai tidak valid.");
  }
  const std::string start = seconds_text(request.start);
  const std::string title = displayable_title(request.title);
  std::vector<std::string> arguments;
  switch (player) {
    case PlayerKind::Mpv:
      if (request.referer) arguments.push_back("--referrer=" + *request.referer);
      // The append form takes one item as it is, so a comma in the value splits nothing.
      if (request.user_agent) {
        arguments.push_back("--http-header-fields-append=User-Agent: " + *request.user_agent);
      }
      arguments.push_back("--start=" + start);
      if (!title.empty()) arguments.push_back("--force-media-title=" + title);
      if (ipc_socket) arguments.push_back("--input-ipc-server=" + *ipc_socket);
      break;
    // VLC is given the referer, start and title, but no User-Agent argument.
    case PlayerKind::Vlc:
      if (request.referer) arguments.push_back("--http-referrer=" + *request.referer);
      arguments.push_back("--start-time=" + start);
      if (!title.empty()) arguments.push_back("--meta-title=" + title);
      break;
  }
  arguments.push_back(request.url);
  return arguments;
}

}  // namespace sorvani::services::external_player
