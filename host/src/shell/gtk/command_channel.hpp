#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "services/work_queue.hpp"
#include "shell/shell.hpp"

namespace sorvani::shell {

// The document a window's main frame shows, as the web engine reports it: the window keeps it up
// to date on the main thread, and its channel reads it there.
struct MainDocument {
  // The window's view; null once the window is gone.
  WebKitWebView* view = nullptr;
  // Counts the documents the main frame has committed. A call runs, and its reply is handed back,
  // only while the document that made it is still the one shown.
  std::uint64_t serial = 0;
};

// The page's way to the host and the host's to the page: the call function and the event function
// that the host's page script hands to the top document of the embedded origin (see
// kPageCallFunction and kPageEventFunction).
//
// The host's scripts run in the top frame only, where the page's script and the channel's world
// script (a script world of its own, which no page script can reach and which alone can post to
// the host) meet once as the document starts: the page's script hands the world script a node
// that is in no document, and every call, reply and host event from then on is an event on that
// node, which no other listener, in this document or in a frame, can hear or send. The host takes
// nothing from the page on trust: a call is taken only while the address the view shows is of the
// embedded origin, and runs and is answered only while that holds and the document that made it
// is still the one committed. A frame that shares the top document's origin could still run
// script in the top document itself and use what the interface holds there: the shell refuses
// frames the embedded addresses, and the interface makes no frame of its own origin.
struct CommandChannel {
  const bridge::Dispatcher* dispatcher = nullptr;
  std::string embedded_origin;
  std::string window_label;
  std::shared_ptr<const MainDocument> document;
  // Functions of the call function, run with it in the top document before the page's own scripts.
  std::vector<std::string> page_scripts;
  // Under a WebDriver session the call function stays on the window for the driver's scripts (a
  // driver runs any script in the page already); otherwise the page takes it once, as it starts.
  bool driven = false;
  // Runs a task on the main thread later; replies reach the page through it.
  std::function<void(std::function<void()>)> post;
};

// Adds the channel's scripts to a window's content manager, ahead of any other page script, and
// starts taking its calls.
void open_command_channel(WebKitUserContentManager* content, CommandChannel channel);

// Hands a host event to the top document of `view` over the channel, when that document is the
// interface and has opened it: no other script, in the page or in a frame, hears or sends it.
// `cancellable` is the window's: cancelled as it goes.
void deliver_event(WebKitWebView* view, GCancellable* cancellable, std::string_view event,
                   const bridge::Json& payload);

// A call as the channel read it: the command's name and its arguments' text, and who made it.
struct PageCall {
  std::string command;
  std::string args;
  bridge::Caller caller;
};

// Parses a call's arguments on `reading`, so that no text is parsed on the main thread, then runs
// the call through `dispatcher` on the main thread (through `post`), if `document_stays()` there:
// a call whose document has gone is not run, and its reply is dropped. Arguments that are not
// JSON are answered with the parser's text. `dispatcher` outlives the tasks.
void run_call(services::WorkQueue& reading, const std::function<void(std::function<void()>)>& post,
              const bridge::Dispatcher& dispatcher, PageCall call, bridge::Responder respond,
              std::function<bool()> document_stays);

// A string of a call message as UTF-8, read whole with its length: a NUL stays in it. nullopt for
// anything but a string. A string with an unpaired surrogate has no UTF-8 form: it is read with a
// 0xFF byte after its text, which no UTF-8 holds, so that it is refused as any text that is not
// UTF-8.
std::optional<std::string> read_page_string(JSCValue* value);

}  // namespace sorvani::shell
