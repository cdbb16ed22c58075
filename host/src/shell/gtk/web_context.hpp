#pragma once

#include <webkit2/webkit2.h>

namespace sorvani::shell {

// The web context the application's windows share, over `data_manager`'s folders. It keeps the
// document browser's moderate cache of what its pages loaded: posters and chapter pages still
// come back from memory on a revisit, while the cache a long session can fill stays smaller than
// with WebKit's default model, which sizes it for a browser of many sites.
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data_manager);

}  // namespace sorvani::shell
