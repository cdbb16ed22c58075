#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "bridge/dispatcher.hpp"
#include "shell/shell.hpp"

namespace sorvani::shell {

// Serves every request under `scheme` from `assets`.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           std::function<AssetAnswer(std::string_view)> assets);

// Takes page commands as POST requests under `scheme`: the command is the path, the body one
// JSON argument object. Replies reach the page on the main thread through `post`.
void register_command_scheme(WebKitWebContext* context, const std::string& scheme,
                             const bridge::Dispatcher& dispatcher,
                             std::function<std::string(WebKitWebView*)> window_label,
                             std::function<void(std::function<void()>)> post);

}  // namespace sorvani::shell
