/*
 * Builds the compiled-in permission table and checks bridge callers against it. builtin_table
 * grants each listed operation to the main window's embedded interface, gives some of them a
 * numbered command scope allowing only https URLs, and gives the opener service a global scope.
 * Permissions keeps the embedded origin and table in shared state that cannot change. authorise
 * finds the operation, takes the first grant that reaches the caller, and joins that grant's
 * command scope with its service's global scope. The authoriser closure and the *_scope accessors
 * both run this same check.
 */
#include "permissions/permissions.hpp"

#include <algorithm>
#include <utility>

#include "identity.hpp"
#include "permissions/url_pattern.hpp"

namespace sorvani::permissions {

namespace {

// The text before the first dot, or the whole name when there is none: "http.fetch" gives "http".
std::string_view service_of(std::string_view operation) {
  return operation.substr(0, operation.find('.'));
}

bool matches_any(const std::vector<ScopeEntry>& entries, std::string_view url) {
  return std::any_of(entries.begin(), entries.end(),
                     [url](const ScopeEntry& entry) { return url_matches(entry.url, url); });
}

// A grant reaches only its own window. For Embedded, the caller's origin must be non-empty and
// equal the embedded origin, so an empty origin is refused even when the embedded origin is empty
// too.
bool reaches(const Grant& grant, const bridge::Caller& caller, const std::string& embedded_origin) {
  if (grant.window != caller.window_label) return false;
  switch (grant.context) {
    case Context::Embedded:
      return !caller.origin.empty() && caller.origin == embedded_origin;
  }
  // A context not handled above reaches nothing.
  return false;
}

// Entries are appended in order and duplicates are kept; matching only asks whether any entry
// matches, so neither changes the outcome.
void append(Scope& to, const Scope& from) {
  to.allow.insert(to.allow.end(), from.allow.begin(), from.allow.end());
  to.deny.insert(to.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace

PermissionTable builtin_table() {
  PermissionTable table;
  const Scope https_only{{{"https://*"}}, {}};
  const std::pair<const char*, std::optional<int>> granted[] = {
      {"http.fetch", 1},
      {"http.send", 2},
      {"http.readBody", 3},
      {"http.cancel", 4},
      {"http.cancelBody", 5},
      {"dialog.open", std::nullopt},
      {"dialog.save", std::nullopt},
      {"fs.readTextFile", std::nullopt},
      {"fs.writeTextFile", std::nullopt},
      {"notification.isPermissionGranted", std::nullopt},
      {"notification.requestPermission", std::nullopt},
      {"notification.notify", std::nullopt},
      {"opener.openUrl", std::nullopt},
      {"event.listen", std::nullopt},
      {"event.unlisten", std::nullopt},
      {"event.emit", std::nullopt},
      {"event.emitTo", std::nullopt},
      {"resources.close", std::nullopt},
      {"process.restart", std::nullopt},
      {"updater.check", std::nullopt},
      {"updater.download", std::nullopt},
      {"updater.install", std::nullopt},
      {"updater.downloadAndInstall", std::nullopt},
      {"download.enqueue", 6},
      {"download.pause", std::nullopt},
      {"download.resume", std::nullopt},
      {"download.cancel", std::nullopt},
      {"download.remove", std::nullopt},
      {"download.list", std::nullopt},
      {"download.mediaUrl", std::nullopt},
      {"download.chooseFolder", std::nullopt},
      {"download.openFolder", std::nullopt},
      {"verify.open", 7},
      {"externalPlayer.list", std::nullopt},
      {"externalPlayer.open", std::nullopt},
      {"externalPlayer.stop", std::nullopt},
  };
  for (const auto& [operation, scope] : granted) {
    table.operations[operation] = {Grant{kMainWindow, Context::Embedded, scope}};
    if (scope) table.command_scopes[*scope] = https_only;
  }
  // Applies to every "opener.*" operation; the http and https entries also require a host after
  // "//".
  table.global_scopes["opener"] = Scope{{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}}, {}};
  return table;
}

// Deny wins over allow, and an empty allow list admits nothing.
bool admits(const Scope& scope, std::string_view url) {
  return matches_any(scope.allow, url) && !matches_any(scope.deny, url);
}

std::optional<std::string> url_refusal(const Scope& scope, std::string_view url) {
  if (admits(scope, url)) return std::nullopt;
  return "url not allowed on the configured scope: " + std::string(url);
}

// Held through a pointer to const, so every authoriser handed out reads this one table.
Permissions::Permissions(std::string embedded_origin, PermissionTable table)
    : state_(std::make_shared<const State>(State{std::move(embedded_origin), std::move(table)})) {}

std::variant<Scope, std::string> Permissions::authorise(const State& state,
                                                        const bridge::Caller& caller,
                                                        std::string_view operation) {
  // Lookup by string_view works without building a string because the map compares with
  // std::less<>.
  auto found = state.table.operations.find(operation);
  if (found == state.table.operations.end()) {
    return std::string(operation) + " not allowed. Permissions associated with this command: none";
  }
  auto grant = std::find_if(found->second.begin(), found->second.end(), [&](const Grant& g) {
    return reaches(g, caller, state.embedded_origin);
  });
  if (grant == found->second.end()) {
    return std::string(operation) + " not allowed on window '" + caller.window_label +
           "' for origin '" + caller.origin + "'";
  }
  // Starts empty. An operation with no command scope, or whose number has no entry, gets only its
  // service's global scope; with neither, the scope admits nothing.
  Scope scope;
  if (grant->scope) {
    auto command_scope = state.table.command_scopes.find(*grant->scope);
    if (command_scope != state.table.command_scopes.end()) append(scope, command_scope->second);
  }
  // "opener.openUrl" finds the "opener" global scope; "http.fetch" finds none and keeps only its
  // https entry.
  auto global = state.table.global_scopes.find(service_of(operation));
  if (global != state.table.global_scopes.end()) append(scope, global->second);
  return scope;
}

std::variant<Scope, std::string> Permissions::authorise(const bridge::Caller& caller,
                                                        std::string_view operation) const {
  return authorise(*state_, caller, operation);
}

// The closure captures the shared state rather than this, so it stays usable after Permissions is
// destroyed; a granted scope is dropped and only a refusal is passed on.
bridge::Authoriser Permissions::authoriser() const {
  return [state = state_](const bridge::Caller& caller,
                          std::string_view command) -> std::optional<std::string> {
    auto result = authorise(*state, caller, command);
    if (auto* refusal = std::get_if<std::string>(&result)) return std::move(*refusal);
    return std::nullopt;
  };
}

// Presents the embedded origin itself as the caller's origin. A refusal, such as an empty embedded
// origin or an operation missing from a supplied table, yields an empty scope that admits nothing.
Scope Permissions::main_window_scope(std::string_view operation) const {
  auto result = authorise(bridge::Caller{kMainWindow, state_->embedded_origin}, operation);
  if (auto* scope = std::get_if<Scope>(&result)) return std::move(*scope);
  return Scope{};
}

Scope Permissions::http_scope() const { return main_window_scope("http.fetch"); }

Scope Permissions::opener_scope() const { return main_window_scope("opener.openUrl"); }

Scope Permissions::download_scope() const { return main_window_scope("download.enqueue"); }

Scope Permissions::verify_scope() const { return main_window_scope("verify.open"); }

}  // namespace sorvani::permissions
