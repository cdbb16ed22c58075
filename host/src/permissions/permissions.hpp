#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/dispatcher.hpp"

namespace sorvani::permissions {

// One allow or deny entry of a scope: the URL pattern it stands for.
struct ScopeEntry {
  std::string url;
};

struct Scope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Which pages a grant reaches.
enum class Context {
  // Only the application's own embedded interface (the caller's origin is the embedded origin).
  Embedded,
};

struct Grant {
  std::string window;
  Context context = Context::Embedded;
  // The command scope handed to the operation, if it takes one.
  std::optional<int> scope;
};

// The compiled-in permission table. An operation is a bridge command name, "<service>.<name>";
// a global scope applies to every operation of its service.
struct PermissionTable {
  std::map<std::string, std::vector<Grant>, std::less<>> operations;
  std::map<int, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;
};

// The table of the main window: the operations the interface uses, and nothing else.
PermissionTable builtin_table();

// True when `url` matches at least one allow entry and no deny entry.
bool admits(const Scope& scope, std::string_view url);

// Nothing when the scope admits `url`, else the refusal text.
std::optional<std::string> url_refusal(const Scope& scope, std::string_view url);

// The authorisation check over a permission table.
class Permissions {
 public:
  explicit Permissions(std::string embedded_origin, PermissionTable table = builtin_table());

  // The scope entries handed to the operation (its grant's command scope followed by its
  // service's global scope), or the refusal text naming the operation.
  std::variant<Scope, std::string> authorise(const bridge::Caller& caller,
                                             std::string_view operation) const;

  // The check in the form the dispatcher runs before every table-governed command.
  bridge::Authoriser authoriser() const;

  // What the main window's embedded interface may reach through the HTTP service and the link
  // opener.
  Scope http_scope() const;
  Scope opener_scope() const;
  // The addresses the download service may fetch for the main window.
  Scope download_scope() const;
  // The pages the verification window may open.
  Scope verify_scope() const;

 private:
  struct State {
    std::string embedded_origin;
    PermissionTable table;
  };
  static std::variant<Scope, std::string> authorise(const State& state,
                                                    const bridge::Caller& caller,
                                                    std::string_view operation);
  Scope main_window_scope(std::string_view operation) const;

  std::shared_ptr<const State> state_;
};

}  // namespace sorvani::permissions
