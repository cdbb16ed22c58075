#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace sorvani::shell {

// Serves the local files of ShellSettings::local_files over HTTP on 127.0.0.1, for the web view's
// media elements, which load only http(s) and blob addresses: a file plays and seeks through
// Range requests answered with 206. Every address starts with a secret made at start-up, so
// neither another program nor a page of the web can reach a file by guessing. Runs on the main
// loop; each answer is read from its file a piece at a time as the engine takes it.
class LocalMediaServer {
 public:
  explicit LocalMediaServer(std::function<std::optional<LocalAnswer>(std::string_view)> files);
  ~LocalMediaServer();
  LocalMediaServer(const LocalMediaServer&) = delete;
  LocalMediaServer& operator=(const LocalMediaServer&) = delete;

  // "http://127.0.0.1:{port}/{secret}", empty when the server could not start.
  const std::string& origin() const { return origin_; }

 private:
  static void on_request(SoupServer* server, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);

  std::function<std::optional<LocalAnswer>(std::string_view)> files_;
  SoupServer* server_ = nullptr;
  std::string secret_;
  std::string origin_;
};

}  // namespace sorvani::shell
