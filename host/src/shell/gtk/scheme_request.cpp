#include "shell/gtk/scheme_request.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_lookup.hpp"
#include "bridge/bounded_json.hpp"

namespace sorvani::shell {

namespace {

struct AssetScheme {
  std::function<AssetAnswer(std::string_view)> assets;
};

struct CommandScheme {
  const bridge::Dispatcher* dispatcher;
  std::string scheme;
  std::function<std::string(WebKitWebView*)> window_label;
  std::function<void(std::function<void()>)> post;
};

void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            const char* content_type, const std::string& allow_origin, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  if (!allow_origin.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  }
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

GBytes* bytes_of(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), +[](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
}

GBytes* bytes_of(std::vector<unsigned char> data) {
  auto* owned = new std::vector<unsigned char>(std::move(data));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      +[](gpointer data) { delete static_cast<std::vector<unsigned char>*>(data); }, owned);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<AssetScheme*>(data);
  try {
    AssetAnswer answer = scheme->assets(webkit_uri_scheme_request_get_path(request));
    GBytes* body = bytes_of(std::move(answer.body));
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

// Reads a request body without blocking the main thread, then hands it on. Holds a reference
// to the request and owns the body stream.
struct BodyRead {
  WebKitURISchemeRequest* request;
  CommandScheme* scheme;
  GInputStream* stream;
  std::string body;
  char buffer[16384];
};

void dispatch_command(WebKitURISchemeRequest* request, CommandScheme* scheme,
                      const std::string& body);

void read_more(BodyRead* read);

void on_body_chunk(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* error = nullptr;
  gssize count = g_input_stream_read_finish(read->stream, result, &error);
  if (count > 0) {
    read->body.append(read->buffer, static_cast<size_t>(count));
    read_more(read.release());
    return;
  }
  if (count < 0) {
    webkit_uri_scheme_request_finish_error(read->request, error);
    g_error_free(error);
  } else {
    dispatch_command(read->request, read->scheme, read->body);
  }
  g_object_unref(read->stream);
  g_object_unref(read->request);
}

void read_more(BodyRead* read) {
  g_input_stream_read_async(read->stream, read->buffer, sizeof read->buffer, G_PRIORITY_DEFAULT,
                            nullptr, on_body_chunk, read);
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

void dispatch_command(WebKitURISchemeRequest* request, CommandScheme* scheme,
                      const std::string& body) {
  const std::string origin = header(request, "Origin");
  std::string command =
      assets::percent_decode(webkit_uri_scheme_request_get_path(request)).value_or("");
  if (!command.empty() && command.front() == '/') command.erase(0, 1);
  bridge::Caller caller{scheme->window_label(webkit_uri_scheme_request_get_web_view(request)),
                        origin};

  g_object_ref(request);
  // Only the embedded page may read an answer.
  bridge::Responder respond = [request, post = scheme->post,
                               origin =
                                   scheme->dispatcher->embedded_origin()](bridge::Reply reply) {
    post([request, origin, reply = std::move(reply)]() mutable {
      bridge::WireReply wire = bridge::to_wire(std::move(reply));
      GBytes* bytes = bytes_of(std::move(wire.body));
      finish(request, wire.status, wire.reason, wire.content_type, origin, bytes);
      g_bytes_unref(bytes);
      g_object_unref(request);
    });
  };

  // A foreign origin is refused before the arguments are even read.
  if (!scheme->dispatcher->is_embedded_origin(origin)) {
    respond(bridge::Reply::failure("calls from origin '" + origin + "' are not allowed"));
    return;
  }
  auto args = bridge::parse_command_args(command, body);
  if (auto* error = std::get_if<std::string>(&args)) {
    respond(bridge::Reply::failure(std::move(*error)));
    return;
  }
  scheme->dispatcher->dispatch(command, std::get<nlohmann::json>(args), caller, std::move(respond));
}

void on_command_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<CommandScheme*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string(method) != "POST") {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED,
                                        "commands must be sent with POST");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The origin is checked before anything else, including reading the body.
  if (!scheme->dispatcher->is_embedded_origin(header(request, "Origin"))) {
    dispatch_command(request, scheme, {});
    return;
  }
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) {
    dispatch_command(request, scheme, {});
    return;
  }
  auto* read = new BodyRead{request, scheme, stream, {}, {}};
  g_object_ref(request);
  read_more(read);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           std::function<AssetAnswer(std::string_view)> assets) {
  auto* data = new AssetScheme{std::move(assets)};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_asset_request, data,
      +[](gpointer data) { delete static_cast<AssetScheme*>(data); });
}

void register_command_scheme(WebKitWebContext* context, const std::string& scheme,
                             const bridge::Dispatcher& dispatcher,
                             std::function<std::string(WebKitWebView*)> window_label,
                             std::function<void(std::function<void()>)> post) {
  auto* data = new CommandScheme{&dispatcher, scheme, std::move(window_label), std::move(post)};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_command_request, data,
      +[](gpointer data) { delete static_cast<CommandScheme*>(data); });
}

}  // namespace sorvani::shell
