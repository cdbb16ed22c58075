#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/args.hpp"
#include "bridge/reply.hpp"

namespace sorvani::bridge {

using Handler = std::function<void(const Args& args, const Caller& caller, Responder respond)>;

// The failure of a call whose command let go of it without a reply.
inline constexpr const char* kUnansweredText = "Perintah terhenti sebelum selesai.";

// Decides whether a caller may run a table-governed command: nullopt to allow, else the
// refusal text.
using Authoriser =
    std::function<std::optional<std::string>(const Caller& caller, std::string_view command)>;

// Routes page calls to command handlers. The host's own commands always run for the
// embedded page; every other command must pass the authoriser first.
class Dispatcher {
 public:
  explicit Dispatcher(std::string embedded_origin);

  // A command governed by the permission table.
  void add(std::string name, Handler handler);
  // One of the host's own commands, outside the permission table.
  void add_own(std::string name, Handler handler);
  void set_authoriser(Authoriser authoriser);

  // True only for an exact match of the embedded content's origin.
  bool is_embedded_origin(std::string_view origin) const;

  // Runs one call; the responder gets exactly one reply, possibly later: kUnansweredText when the
  // command lets go of the call without replying.
  void dispatch(std::string_view command, const Json& args, const Caller& caller,
                Responder respond) const;

  const std::string& embedded_origin() const { return embedded_origin_; }

  // Ends dispatching at shutdown: the handlers, and what they keep alive, are released, and any
  // later call fails. Not concurrently with dispatch().
  void close();

 private:
  struct Entry {
    Handler handler;
    bool own;
  };

  std::string embedded_origin_;
  std::map<std::string, Entry, std::less<>> commands_;
  Authoriser authoriser_;
  bool closed_ = false;
};

}  // namespace sorvani::bridge
