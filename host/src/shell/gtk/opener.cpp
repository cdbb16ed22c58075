#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/gtk_shell.hpp"

namespace sorvani::shell {

namespace {

// A file path as a file: address; any other target is an address already.
std::string uri_of(const std::string& target) {
  if (target.empty() || target.front() != '/') return target;
  GFile* file = g_file_new_for_path(target.c_str());
  char* file_uri = g_file_get_uri(file);
  std::string uri = file_uri;
  g_free(file_uri);
  g_object_unref(file);
  return uri;
}

std::string launch_failure(GError* error, const std::string& target) {
  std::string text = error ? error->message : "cannot open " + target;
  g_clear_error(&error);
  return text;
}

}  // namespace

std::optional<std::string> GtkShell::open_with_default_handler(const std::string& target) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri_of(target).c_str(), nullptr, &error)) {
    return std::nullopt;
  }
  return launch_failure(error, target);
}

void GtkShell::open_with_default_handler_async(
    const std::string& target, std::function<void(std::optional<std::string>)> done) {
  struct Launch {
    std::string target;
    std::function<void(std::optional<std::string>)> done;
  };
  g_app_info_launch_default_for_uri_async(
      uri_of(target).c_str(), nullptr, launches_,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          launch->done(std::nullopt);
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          // The shell has gone: the call is let go unanswered.
          g_error_free(error);
        } else {
          launch->done(launch_failure(error, launch->target));
        }
      },
      new Launch{target, std::move(done)});
}

}  // namespace sorvani::shell
