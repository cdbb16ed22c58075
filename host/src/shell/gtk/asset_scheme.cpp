#include "shell/gtk/asset_scheme.hpp"

#include <string>

#include "shell/gtk/owned_bytes.hpp"

namespace sorvani::shell {

namespace {

struct AssetScheme {
  std::function<AssetAnswer(std::string_view)> assets;
};

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<AssetScheme*>(data);
  try {
    AssetAnswer answer = scheme->assets(webkit_uri_scheme_request_get_path(request));
    GBytes* body = owned_bytes(std::move(answer.body));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)),
                                     answer.content_type.c_str());
    g_object_unref(stream);
    g_bytes_unref(body);
  } catch (const std::exception& error) {
    GError* gerror = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what());
    webkit_uri_scheme_request_finish_error(request, gerror);
    g_error_free(gerror);
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           std::function<AssetAnswer(std::string_view)> assets) {
  auto* data = new AssetScheme{std::move(assets)};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_asset_request, data,
      +[](gpointer data) { delete static_cast<AssetScheme*>(data); });
}

}  // namespace sorvani::shell
