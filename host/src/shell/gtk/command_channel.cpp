#include "shell/gtk/command_channel.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "bridge/bounded_json.hpp"
#include "bridge/reply.hpp"
#include "shell/gtk/owned_bytes.hpp"

namespace sorvani::shell {

namespace {

// The script world of the host's side of the channel, and its message handler there.
constexpr const char* kWorld = "sorvani-bridge";
constexpr const char* kHandler = "sorvani";

// Runs in the channel's world: takes the page's call events and answers each with the host's
// reply, or with a failure text of its own when the message could not be delivered ("u"). The
// reply travels as the event's detail, a string, which crosses to the page's world uncopied.
constexpr const char* kWorldScript = R"js(((origin, name) => {
  if (location.origin !== origin) return;
  const handler = window.webkit.messageHandlers[name];
  const answer = (id, reply) =>
    document.dispatchEvent(new CustomEvent('sorvani:reply:' + id, { detail: reply }));
  document.addEventListener('sorvani:call', (event) => {
    const call = event.detail;
    if (!call || typeof call.id !== 'number' || typeof call.command !== 'string' ||
        typeof call.args !== 'string') return;
    handler.postMessage([origin, call.command, call.args]).then(
      (reply) => answer(call.id, typeof reply === 'string' ? reply : 'uthe host gave no reply'),
      (error) => answer(call.id, 'u' + String(error && error.message ? error.message : error)));
  });
}))js";

// Runs in the page's world: the page's one function for calling the host.
constexpr const char* kPageScript = R"js(((name) => {
  let last = 0;
  const call = (command, args) => new Promise((settle) => {
    const id = ++last;
    document.addEventListener('sorvani:reply:' + id, (event) => settle(event.detail), { once: true });
    document.dispatchEvent(new CustomEvent('sorvani:call', { detail: { id, command, args } }));
  });
  Object.defineProperty(window, name, { value: call, configurable: true });
}))js";

// Adds a script for the top document of the embedded origin, in `world` or the page's own.
void add_script(WebKitUserContentManager* content, const std::string& source, const char* world,
                const std::string& origin) {
  const std::string pattern = origin + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               allow, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The string elements of a message [origin, command, args]; nullopt for anything else.
std::optional<std::string> element(JSCValue* message, unsigned index) {
  JSCValue* value = jsc_value_object_get_property_at_index(message, index);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, std::string text) {
  GBytes* bytes = owned_bytes(std::move(text));
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_bytes_unref(bytes);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer data) {
  const auto* channel = static_cast<const CommandChannel*>(data);
  JSCContext* context = jsc_value_get_context(message);
  std::optional<std::string> origin;
  std::optional<std::string> command;
  std::optional<std::string> body;
  if (jsc_value_is_array(message)) {
    origin = element(message, 0);
    command = element(message, 1);
    body = element(message, 2);
  }
  if (!origin || !command || !body) {
    answer(reply, context, bridge::page_text(bridge::Reply::failure("malformed command call")));
    return TRUE;
  }

  // The reply is kept until the command answers, then handed back on the main thread.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  // The reply's text is made where the command answered (a worker for the slow ones); only
  // handing it to the web engine needs the main thread.
  bridge::Responder respond = [reply, context, post = channel->post](bridge::Reply result) {
    post([reply, context, text = bridge::page_text(result)]() mutable {
      answer(reply, context, std::move(text));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  };

  // Only the channel's own script can send, and only from the embedded origin; checked again.
  if (!channel->dispatcher->is_embedded_origin(*origin)) {
    respond(bridge::Reply::failure("calls from origin '" + *origin + "' are not allowed"));
    return TRUE;
  }
  auto args = bridge::parse_command_args(*command, *body);
  if (auto* error = std::get_if<std::string>(&args)) {
    respond(bridge::Reply::failure(std::move(*error)));
    return TRUE;
  }
  channel->dispatcher->dispatch(*command, std::get<bridge::Json>(args),
                                bridge::Caller{channel->window_label, *origin}, std::move(respond));
  return TRUE;
}

}  // namespace

void open_command_channel(WebKitUserContentManager* content, CommandChannel channel) {
  const std::string world_script = std::string(kWorldScript) + "(" +
                                   bridge::json_text(channel.embedded_origin) + "," +
                                   bridge::json_text(kHandler) + ");";
  add_script(content, world_script, kWorld, channel.embedded_origin);
  add_script(content, std::string(kPageScript) + "(" + bridge::json_text(kPageCallFunction) + ");",
             nullptr, channel.embedded_origin);
  auto* data = new CommandChannel(std::move(channel));
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
      G_CALLBACK(on_call), data,
      +[](gpointer data, GClosure*) { delete static_cast<CommandChannel*>(data); },
      GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, kWorld);
}

}  // namespace sorvani::shell
