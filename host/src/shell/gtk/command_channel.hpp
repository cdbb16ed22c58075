#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "bridge/dispatcher.hpp"
#include "shell/shell.hpp"

namespace sorvani::shell {

// The page's way to the host: the window's kPageCallFunction in the top document of the embedded
// origin.
//
// The call crosses into a script world of its own, which only the host's script joins, and
// from there to the host as a script message. The page cannot reach that world, and no frame
// gets the host's scripts, so only the top document of the embedded origin can call.
struct CommandChannel {
  const bridge::Dispatcher* dispatcher = nullptr;
  std::string embedded_origin;
  std::string window_label;
  // Runs a task on the main thread later; replies reach the page through it.
  std::function<void(std::function<void()>)> post;
};

// Adds the channel's scripts to a window's content manager, ahead of any other page script, and
// starts taking its calls.
void open_command_channel(WebKitUserContentManager* content, CommandChannel channel);

}  // namespace sorvani::shell
