/*
 * Answers the web view's requests for a custom URI scheme. Each request's path goes to one of two
 * functions kept in an AssetScheme, which lives as long as the scheme's registration. Paths under
 * kLocalFilePrefix go to `local_files`; all other paths go to `assets`. Each answer is passed to
 * WebKit as an in-memory stream. A missing file or a thrown exception is turned into an error for
 * the request.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <optional>
#include <string>

#include "shell/gtk/owned_bytes.hpp"

namespace sorvani::shell {

namespace {

struct AssetScheme {
  std::function<AssetAnswer(std::string_view)> assets;
  std::function<std::optional<LocalAnswer>(std::string_view)> local_files;
};

void finish_error(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The stream and bytes are given a length and a content type. This function drops its own
// references once the request has been finished with them.
void finish_bytes(WebKitURISchemeRequest* request, AssetAnswer answer) {
  GBytes* body = owned_bytes(std::move(answer.body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)),
                                   answer.content_type.c_str());
  g_object_unref(stream);
  g_bytes_unref(body);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<AssetScheme*>(data);
  try {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    // Local pictures (a downloaded chapter's pages) come whole; files to stream go through the
    // local media server instead.
    if (path.starts_with(kLocalFilePrefix)) {
      auto answer = scheme->local_files ? scheme->local_files(path) : std::nullopt;
      // Only the AssetAnswer alternative is served here. No function, no answer, or the other
      // alternative all end as a not-found error.
      auto* bytes = answer ? std::get_if<AssetAnswer>(&*answer) : nullptr;
      if (!bytes) return finish_error(request, "File tidak ditemukan");
      return finish_bytes(request, std::move(*bytes));
    }
    finish_bytes(request, scheme->assets(path));
  } catch (const std::exception& error) {
    GError* gerror = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what());
    webkit_uri_scheme_request_finish_error(request, gerror);
    g_error_free(gerror);
  }
}

}  // namespace

void register_asset_scheme(
    WebKitWebContext* context, const std::string& scheme,
    std::function<AssetAnswer(std::string_view)> assets,
    std::function<std::optional<LocalAnswer>(std::string_view)> local_files) {
  auto* data = new AssetScheme{std::move(assets), std::move(local_files)};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_asset_request, data,
      +[](gpointer data) { delete static_cast<AssetScheme*>(data); });
}

}  // namespace sorvani::shell
