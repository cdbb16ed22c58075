#pragma once

#include <webkit2/webkit2.h>

namespace sorvani::shell {

// The web context the application's windows share, over `data_manager`'s folders. It keeps the
// document browser's moderate cache of what its pages loaded: posters and chapter pages still
// come back from memory on a revisit, and a long session holds less than with WebKit's default
// model, which sizes its caches for a browser of many sites.
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data_manager);

}  // namespace sorvani::shell
