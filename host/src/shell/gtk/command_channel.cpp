#include "shell/gtk/command_channel.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "bridge/bounded_json.hpp"
#include "bridge/limits.hpp"
#include "bridge/reply.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/owned_bytes.hpp"

namespace sorvani::shell {

namespace {

// The script world of the host's side of the channel, and its message handler there.
constexpr const char* kWorld = "sorvani-bridge";
constexpr const char* kHandler = "sorvani";

// Runs in the channel's world, in the top document of the embedded origin: takes the node the
// page's script hands over as the document starts, then posts each call made on it to the host as
// [command, args] and answers it there with the host's reply, or with a failure text of its own
// when the message could not be delivered ("u"). The reply travels as the event's detail, a
// string, which crosses to the page's world uncopied. Arguments longer than the host takes are
// not sent: their length goes in their place. Once the node is taken, the world's own function
// `deliver` hands the host's events to the page on it, each as the JSON text of [event, payload].
constexpr const char* kWorldScript = R"js(((origin, name, maxArgs, deliver) => {
  if (window !== window.top || location.origin !== origin) return;
  const handler = window.webkit.messageHandlers[name];
  const open = (door) => {
    const answer = (id, reply) => door.dispatchEvent(new CustomEvent('reply:' + id, { detail: reply }));
    door.addEventListener('call', (event) => {
      const [id, command, args] = event.detail;
      handler.postMessage([command, args.length > maxArgs ? args.length : args]).then(
        (reply) => answer(id, typeof reply === 'string' ? reply : 'uthe host gave no reply'),
        (error) => answer(id, 'u' + String(error && error.message ? error.message : error)));
    });
    window[deliver] = (text) => door.dispatchEvent(new CustomEvent('event', { detail: text }));
    door.dispatchEvent(new CustomEvent('open'));
  };
  const take = (event) => {
    document.removeEventListener('sorvani:door', take, true);
    if (event.relatedTarget instanceof Node) open(event.relatedTarget);
  };
  // Either script may run first; nothing is taken once the document's own scripts may run.
  document.addEventListener('sorvani:door', take, true);
  setTimeout(() => document.removeEventListener('sorvani:door', take, true));
  document.dispatchEvent(new CustomEvent('sorvani:ready'));
}))js";

// Runs in the page's world of the same document, before any of the page's scripts: makes the call
// function and the function that hears the host's events, runs the host's page scripts with the
// call function and offers both to the page once. The functions it uses are taken first, so that
// no later script can stand in for them and catch the node or what travels on it.
constexpr const char* kPageScript = R"js(((name, eventsName, driven, scripts) => {
  const { apply } = Reflect;
  const { addEventListener: listen, removeEventListener: unlisten, dispatchEvent: send } =
    EventTarget.prototype;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const { parse } = JSON;
  const [Custom, Mouse, Waiting, Fault, define] =
    [CustomEvent, MouseEvent, Promise, TypeError, Object.defineProperty];
  const door = document.createElement('sorvani-door');
  const handOver = () =>
    apply(send, document, [new Mouse('sorvani:door', { __proto__: null, relatedTarget: door })]);
  const opened = () => apply(unlisten, document, ['sorvani:ready', handOver, true]);
  apply(listen, door, ['open', opened, { __proto__: null, once: true }]);
  apply(listen, document, ['sorvani:ready', handOver, true]);
  handOver();

  let last = 0;
  const call = (command, args) => new Waiting((settle, fail) => {
    if (typeof command !== 'string' || typeof args !== 'string') {
      fail(new Fault('a call takes the command and its arguments as strings'));
      return;
    }
    const id = ++last;
    const settled = (event) => settle(apply(detailOf, event, []));
    apply(listen, door, ['reply:' + id, settled, { __proto__: null, once: true }]);
    apply(send, door, [new Custom('call', { __proto__: null, detail: [id, command, args] })]);
  });
  // Hands the receiver every host event from now on, as (event, payload).
  const hear = (receiver) => {
    if (typeof receiver !== 'function') throw new Fault('events are heard by a function');
    apply(listen, door, ['event', (event) => {
      const message = parse(apply(detailOf, event, []));
      receiver(message[0], message[1]);
    }]);
  };
  for (const script of scripts) script(call);

  // Reading a function takes it off the window: the page reads both as it starts, before it makes
  // any frame.
  for (const [key, value] of [[name, call], [eventsName, hear]]) {
    define(window, key, { __proto__: null, configurable: true, get: () => {
      delete window[key];
      return value;
    } });
    if (driven) {
      const offer = () => define(window, key, { __proto__: null, configurable: true, writable: true, value });
      apply(listen, document, ['DOMContentLoaded', offer, { __proto__: null, once: true }]);
    }
  }
}))js";

// The world's function that hands an event to the page (see kWorldScript).
constexpr const char* kDeliver = "deliver";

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

// True for a string whose UTF-16 units all pair up, which UTF-8 can carry.
bool is_well_formed(JSCValue* value) {
  g_autoptr(JSCValue) check =
      jsc_context_evaluate(jsc_value_get_context(value), "(text) => text.isWellFormed()", -1);
  g_autoptr(JSCValue) result = jsc_value_function_call(check, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  return jsc_value_to_boolean(result);
}

// The origin of the address the view shows now; empty without a view or an address.
std::string current_origin(const MainDocument& document) {
  const char* uri = document.view ? webkit_web_view_get_uri(document.view) : nullptr;
  if (!uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  g_autofree char* text = webkit_security_origin_to_string(origin);
  webkit_security_origin_unref(origin);
  return text ? text : "";
}

// The origin of the address the view shows now, when it is the embedded interface's; empty
// otherwise.
std::string embedded_origin_shown(const bridge::Dispatcher& dispatcher,
                                  const MainDocument& document) {
  std::string origin = current_origin(document);
  return dispatcher.is_embedded_origin(origin) ? origin : std::string();
}

// A call's reply, kept until the command answers. It is answered, and let go, on the main thread
// only, and only into the document that made the call: a reply for a document that has gone is
// dropped (let go unanswered, it reaches no page).
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
               const bridge::Dispatcher& dispatcher, std::shared_ptr<const MainDocument> document)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        dispatcher_(dispatcher),
        document_(std::move(document)),
        serial_(document_->serial) {}

  // The document that made the call is still the one shown, at an address of the embedded origin.
  bool document_stays() const {
    return document_->serial == serial_ && !embedded_origin_shown(dispatcher_, *document_).empty();
  }

  void answer(std::string text) {
    if (!document_stays()) return;
    g_autoptr(GBytes) bytes = owned_bytes(std::move(text));
    g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context_.get(), bytes);
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

 private:
  struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const {
      webkit_script_message_reply_unref(reply);
    }
  };
  struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
  };

  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
  std::unique_ptr<JSCContext, ObjectUnref> context_;
  const bridge::Dispatcher& dispatcher_;
  std::shared_ptr<const MainDocument> document_;
  std::uint64_t serial_;
};

// A channel's settings and the worker that reads its calls' arguments, so that a large text is
// never parsed on the main thread.
struct Channel {
  explicit Channel(CommandChannel settings) : settings(std::move(settings)) {}
  CommandChannel settings;
  services::WorkQueue reading;
};

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  const CommandChannel& settings = channel->settings;
  // Only the interface's top document, still shown, can call.
  const std::string origin = embedded_origin_shown(*settings.dispatcher, *settings.document);
  if (origin.empty()) return TRUE;

  // Let go on the main thread, wherever the command answered from.
  auto post = settings.post;
  std::shared_ptr<PendingReply> pending = released_through(
      post, std::make_unique<PendingReply>(reply, jsc_value_get_context(message),
                                           *settings.dispatcher, settings.document));
  // The reply's text is made where the command answered (a worker for the slow ones); only
  // handing it to the web engine needs the main thread.
  bridge::Responder respond = [pending, post](bridge::Reply result) {
    post([pending, text = bridge::page_text(result)]() mutable {
      pending->answer(std::move(text));
    });
  };

  std::optional<std::string> command;
  std::optional<std::string> args;
  bool too_large = false;
  if (jsc_value_is_array(message)) {
    g_autoptr(JSCValue) name = jsc_value_object_get_property_at_index(message, 0);
    g_autoptr(JSCValue) text = jsc_value_object_get_property_at_index(message, 1);
    command = read_page_string(name);
    too_large = jsc_value_is_number(text);
    args = too_large ? std::string() : read_page_string(text);
  }
  if (!command || !args) {
    respond(bridge::Reply::failure("malformed command call"));
    return TRUE;
  }
  if (too_large) {
    respond(bridge::Reply::failure(bridge::args_too_large(*command)));
    return TRUE;
  }

  run_call(channel->reading, post, *settings.dispatcher,
           PageCall{std::move(*command), std::move(*args),
                    bridge::Caller{settings.window_label, origin}},
           std::move(respond), [pending] { return pending->document_stays(); });
  return TRUE;
}

}  // namespace

void run_call(services::WorkQueue& reading, const std::function<void(std::function<void()>)>& post,
              const bridge::Dispatcher& dispatcher, PageCall call, bridge::Responder respond,
              std::function<bool()> document_stays) {
  reading.post([call = std::move(call), post, &dispatcher, respond = std::move(respond),
                document_stays = std::move(document_stays)]() mutable {
    auto parsed = bridge::parse_command_args(call.command, call.args);
    call.args = std::string();
    post([call = std::move(call), parsed = std::move(parsed), &dispatcher,
          respond = std::move(respond), document_stays = std::move(document_stays)]() mutable {
      if (!document_stays()) return;
      if (auto* error = std::get_if<std::string>(&parsed)) {
        respond(bridge::Reply::failure(std::move(*error)));
        return;
      }
      dispatcher.dispatch(call.command, std::get<bridge::Json>(parsed), call.caller,
                          std::move(respond));
    });
  });
}

std::optional<std::string> read_page_string(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  if (!is_well_formed(value)) text.push_back('\xff');
  return text;
}

void deliver_event(WebKitWebView* view, GCancellable* cancellable, std::string_view event,
                   const bridge::Json& payload) {
  const std::string text = bridge::json_text(bridge::Json::array({event, payload}));
  const std::string script = std::string("typeof ") + kDeliver + " === 'function' && " + kDeliver +
                             "(" + bridge::json_text(text) + ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kWorld, nullptr, cancellable,
                                      nullptr, nullptr);
}

void open_command_channel(WebKitUserContentManager* content, CommandChannel channel) {
  const std::string world_script =
      std::string(kWorldScript) + "(" + bridge::json_text(channel.embedded_origin) + "," +
      bridge::json_text(kHandler) + "," + std::to_string(bridge::kMaxCommandArgsBytes) + "," +
      bridge::json_text(kDeliver) + ");";
  add_script(content, world_script, kWorld, channel.embedded_origin);
  std::string page_functions;
  for (const std::string& script : channel.page_scripts) page_functions += script + ",";
  add_script(content,
             std::string(kPageScript) + "(" + bridge::json_text(kPageCallFunction) + "," +
                 bridge::json_text(kPageEventFunction) + "," + (channel.driven ? "true" : "false") +
                 ",[" + page_functions + "]);",
             nullptr, channel.embedded_origin);
  auto* data = new Channel(std::move(channel));
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
      G_CALLBACK(on_call), data,
      +[](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, kWorld);
}

}  // namespace sorvani::shell
