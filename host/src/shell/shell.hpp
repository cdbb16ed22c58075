#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/dispatcher.hpp"

// The window shell: everything that depends on the desktop platform sits behind these
// interfaces, implemented once per platform (gtk/ here).
namespace sorvani::shell {

// The page's function for calling the host, offered once on the top document's window as it
// starts: (command, argsJson) to a promise of the reply's page text (see bridge::page_text).
// Reading it takes it off the window.
inline constexpr const char* kPageCallFunction = "__sorvaniCall";
// The page's function for hearing the host's events, offered and taken as the call function:
// given a receiver (event, payload), it hands that receiver every event the host sends from then
// on.
inline constexpr const char* kPageEventFunction = "__sorvaniEvents";

// The shell cannot start (no display, no web engine).
class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool centred = true;
  std::string url;
  // The colour the window and its web view show until the page paints, as CSS writes one; empty
  // for the toolkit's own.
  std::string background;
  // The window opens where it was last closed (its size, place and maximised state, kept in the
  // data folder), when that place is on a monitor still there.
  bool remembered = false;
};

struct AssetAnswer {
  std::string content_type;
  std::vector<unsigned char> body;
};

// A file on disk that the page's media elements may load through the shell's local media
// origin, answered in the byte ranges they ask for (so a video can seek).
struct LocalFileAnswer {
  std::string path;
  std::string content_type;
};
using LocalAnswer = std::variant<LocalFileAnswer, AssetAnswer>;

// The asset scheme's paths under this prefix go to ShellSettings::local_files.
inline constexpr std::string_view kLocalFilePrefix = "/_local/";

struct ShellSettings {
  std::string product_name;
  std::string identifier;  // names the cache folder
  // The application's per-user data folder; the web view keeps its data in "webview" inside.
  std::string data_directory;
  std::string asset_scheme;
  // The origin of the embedded interface, the only document a window's main frame may show.
  std::string embedded_origin;
  // Receives the address of a main-frame navigation away from the embedded origin, which the
  // shell cancels: the application may hand it to the desktop.
  std::function<void(const std::string& url)> foreign_navigation;
  // Receives the label of a window whose main frame has committed a new document: whatever the
  // document before held of the host is no longer reachable by any page.
  std::function<void(const std::string& window)> new_document;
  // Answers every request under the asset scheme; the path is still percent-encoded.
  std::function<AssetAnswer(std::string_view path)> assets;
  // Answers paths under kLocalFilePrefix (still percent-encoded): a file to stream from the local
  // media origin, bytes for the asset scheme, or nothing for an address that names no file the
  // page may reach.
  std::function<std::optional<LocalAnswer>(std::string_view path)> local_files;
  bridge::Dispatcher* dispatcher = nullptr;
  // PNG images of the window icon, smallest first.
  std::vector<std::span<const unsigned char>> icon_pngs;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Un-minimises, shows and focuses the window, in that order.
  virtual void present() = 0;
  // Delivers an event to the receivers of the top document of the window's page (see
  // kPageEventFunction), while that is the embedded interface; otherwise the event is dropped.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// A file the user picked: its path as the system spells it (bytes, not necessarily UTF-8) and
// the same path as text for the page, with any byte that is not UTF-8 replaced.
struct PickedFile {
  std::string path;
  std::string shown;
};

// A separate window in which the user passes a site's browser check: a web view of its own,
// with its own short-lived website data and nothing of the application (no page script, no
// command channel, no access to the application's storage).
struct VerificationSettings {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  // The page the check stands in front of; an https address.
  std::string url;
};

// What the verification window's browser showed the site once the check was passed: its cookies
// for the page's origin, as one Cookie header value, and its User-Agent.
struct VerifiedIdentity {
  std::string cookie;
  std::string user_agent;
};

// Answers the identity once a page of the site that is no check has loaded (the window then
// closes), or nullopt when the user closed the window before that.
using VerificationCallback = std::function<void(std::optional<VerifiedIdentity>)>;

// Answers the chosen file, or nullopt when the user cancelled.
using PathCallback = std::function<void(std::optional<PickedFile>)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Adds a script that runs at the start of every top document of the embedded origin, before the
  // page's own: the source of a function, which is called with the page's call function (see
  // kPageCallFunction). Only before the first window is created.
  virtual void add_page_script(std::string source) = 0;

  // Runs the event loop; `on_ready` runs once the loop is ready. Answers the exit code.
  virtual int run(std::function<void()> on_ready) = 0;
  // Ends the event loop with the exit code; asked before the loop runs, the loop never starts.
  virtual void exit(int code) = 0;
  // Runs the task on the main thread, later, never on the calling thread. Callable from any
  // thread; once the event loop has ended, tasks are dropped without running.
  virtual void post(std::function<void()> task) = 0;

  virtual Window& create_window(const WindowSettings& settings) = 0;
  // Where the page's media elements load ShellSettings::local_files from (an http address on the
  // loopback with a secret of this run), empty when nothing serves them.
  virtual std::string local_media_origin() const = 0;
  virtual Window* window(std::string_view label) = 0;

  // Native dialogs, answered on the main thread.
  virtual void choose_file_to_open(const std::vector<FileFilter>& filters, PathCallback done) = 0;
  virtual void choose_file_to_save(const std::optional<std::string>& default_name,
                                   const std::vector<FileFilter>& filters, PathCallback done) = 0;
  // A folder, starting in `current` when it exists.
  virtual void choose_folder(const std::string& current, PathCallback done) = 0;

  // Opens an address or a file in the desktop's default handler; an error text on failure.
  // Waits for the handler to start: for worker threads, never the main thread.
  virtual std::optional<std::string> open_with_default_handler(const std::string& target) = 0;
  // The same without waiting, from the main thread; `done` runs there with the outcome.
  virtual void open_with_default_handler_async(
      const std::string& target, std::function<void(std::optional<std::string>)> done) = 0;

  // Opens a verification window on the main thread; `done` runs there, once.
  virtual void verify_in_browser(const VerificationSettings& settings,
                                 VerificationCallback done) = 0;

  // Shows a desktop notification under the application's identity; `on_activate` runs on the
  // main thread when the user activates it. `done` gets nullopt once it is shown, or the
  // error text when the desktop refuses it.
  virtual void notify(const std::string& title, const std::string& body,
                      std::function<void()> on_activate,
                      std::function<void(std::optional<std::string>)> done) = 0;
};

// Creates the platform's shell; throws ShellError when it cannot start.
std::unique_ptr<Shell> create_shell(ShellSettings settings);

}  // namespace sorvani::shell
