/*
 * Registers the host's own commands: save_watchlist through its own registrar, and
 * show_notification, which hands title, body and an optional path to the shell's notifier and
 * replies null, or a failure carrying the notifier's error text.
 */
#include "app/own_commands.hpp"

#include <optional>
#include <string>

#include "commands/save_watchlist.hpp"
#include "identity.hpp"

namespace sorvani::app {

void register_own_commands(ServiceContext& context) {
  commands::register_save_watchlist(context.dispatcher);
  shell::Shell& shell = context.shell;
  context.dispatcher.add_own(
      "show_notification",
      [&shell](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        std::string title = args.string("title");
        std::string body = args.string("body");
        std::optional<std::string> path = args.optional_string("path");
        // Activation presents the main window if it exists and, when a path was given, emits
        // open-path with it; shell is captured by reference.
        auto on_activate = [&shell, path] {
          shell::Window* main = shell.window(kMainWindow);
          if (!main) return;
          main->present();
          if (path) main->emit("open-path", *path);
        };
        shell.notify(title, body, on_activate, [respond](std::optional<std::string> error) {
          respond(error ? bridge::Reply::failure(*error) : bridge::Reply::null());
        });
      });
}

}  // namespace sorvani::app
