#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace sorvani::shell {

// Serves every request under `scheme` from `assets`.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           std::function<AssetAnswer(std::string_view)> assets);

}  // namespace sorvani::shell
