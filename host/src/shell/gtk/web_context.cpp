/*
 * Creates a new web context over the given website data manager and sets its cache model before
 * any caller sees it.
 */
#include "shell/gtk/web_context.hpp"

namespace sorvani::shell {

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data_manager) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  // The context is new here, so no view has loaded a page under another cache model yet.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  return context;
}

}  // namespace sorvani::shell
