#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace sorvani::shell {

// Serves every request under `scheme` from `assets`, except those under kLocalFilePrefix, whose
// in-memory answers `local_files` gives.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           std::function<AssetAnswer(std::string_view)> assets,
                           std::function<std::optional<LocalAnswer>(std::string_view)> local_files);

}  // namespace sorvani::shell
