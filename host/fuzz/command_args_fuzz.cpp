// A page call through the host's command surface: the command's name and the text of its argument
// object, as the page's call hands them over. The commands are the real ones; the shell behind
// them is a stand-in that answers at once and touches nothing (no dialog, no desktop handler, no
// notification). The answer must come exactly once and serialise for the page.
//
// Input: the command, a line feed, then the arguments' text.
//
// A run in which no call got past the dispatcher's refusals to a command's handler ends with a
// failure: a corpus that only knocks on the door tests nothing behind it.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/own_commands.hpp"
#include "app/shell_services.hpp"
#include "bridge/bounded_json.hpp"
#include "bridge/reply.hpp"
#include "identity.hpp"
#include "require.hpp"
#include "services/http/request.hpp"

namespace {

using namespace sorvani;

// Whether a reply came from a command's handler rather than from the dispatcher refusing the
// call (an unknown command, one the permission table does not grant, a closed host).
bool from_handler(const bridge::Reply& reply) {
  if (reply.ok()) return true;
  const std::string& text = reply.error;
  const auto ends_with = [&](std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  return !ends_with(" not allowed") && !ends_with(" not found") &&
         text.rfind("calls from origin ", 0) != 0 && text != "the application is closing";
}

// How many calls this run made, and how many of them reached a handler; said and checked when
// the run ends.
std::size_t calls = 0;
std::size_t handler_calls = 0;

void require_handlers_reached() {
  std::fprintf(stderr, "%zu of %zu calls reached a command's handler\n", handler_calls, calls);
  if (handler_calls == 0) {
    std::fputs("no call of this run reached a command's handler\n", stderr);
    std::_Exit(1);
  }
}

class QuietWindow final : public shell::Window {
 public:
  const std::string& label() const override { return label_; }
  void present() override {}
  void emit(std::string_view event, const nlohmann::json& payload) override {
    nlohmann::json(event).dump();
    payload.dump();
  }

 private:
  std::string label_ = kMainWindow;
};

class QuietShell final : public shell::Shell {
 public:
  void add_page_script(std::string) override {}
  int run(std::function<void()>) override { return 0; }
  void exit(int) override {}
  void post(std::function<void()> task) override { task(); }
  shell::Window& create_window(const shell::WindowSettings&) override { return window_; }
  std::string local_media_origin() const override { return {}; }
  shell::Window* window(std::string_view label) override {
    return label == window_.label() ? &window_ : nullptr;
  }
  void choose_file_to_open(const std::vector<shell::FileFilter>&,
                           shell::PathCallback done) override {
    done(std::nullopt);
  }
  void choose_file_to_save(const std::optional<std::string>&, const std::vector<shell::FileFilter>&,
                           shell::PathCallback done) override {
    done(std::nullopt);
  }
  void choose_folder(const std::string&, shell::PathCallback done) override { done(std::nullopt); }
  std::optional<std::string> open_with_default_handler(const std::string&) override {
    return std::nullopt;
  }
  void open_with_default_handler_async(
      const std::string&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void verify_in_browser(const shell::VerificationSettings&,
                         shell::VerificationCallback done) override {
    done(std::nullopt);
  }
  void notify(const std::string&, const std::string&, std::function<void()>,
              std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }

 private:
  QuietWindow window_;
};

// The host as start-up wires it, minus the start-up hook's updater (which would go to the
// network) and restart.
struct Host {
  Host() {
    // save_watchlist writes into the data directory: a private one for the run, removed at exit.
    static char directory[] = "/tmp/sorvani-fuzz-XXXXXX";
    require(mkdtemp(directory) != nullptr, "a private data directory can be made");
    setenv("XDG_DATA_HOME", directory, 1);
    // Downloads, too, go into it, never into the user's download folder.
    setenv("XDG_DOWNLOAD_DIR", directory, 1);
    // Requests go to a proxy on a closed local port: a transfer fails at once, looking up no
    // name and reaching no server.
    setenv("https_proxy", "http://127.0.0.1:9", 1);
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    std::atexit([] { std::filesystem::remove_all(directory); });
    std::atexit(require_handlers_reached);
    dispatcher.set_authoriser(permissions.authoriser());
    app::register_own_commands(context);
    app::register_shell_commands(context);
    for (auto& service : services) service->init(context);
  }

  services::ResourceTable resources;
  bridge::Dispatcher dispatcher{kEmbeddedOrigin};
  permissions::Permissions permissions{kEmbeddedOrigin};
  services::FileGrants grants;
  QuietShell shell;
  app::LocalFiles local_files;
  app::ServiceContext context{shell, dispatcher, permissions, grants, resources, local_files};
  std::vector<std::unique_ptr<app::Service>> services = app::standard_services();
};

Host& host() {
  static Host* instance = new Host;
  return *instance;
}

// The replies of one call, as they come.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bridge::Reply> replies;
};

// What the page receives; serialising never throws, whatever bytes the reply holds.
void serialise(const bridge::Reply& reply) { bridge::page_text(reply); }

// The header lines an accepted request would send carry no line break or NUL of the caller's.
void check_request_headers(const bridge::Args& args) {
  services::http::Request request;
  try {
    request = services::http::parse_request(args);
  } catch (const bridge::ArgumentError&) {
    return;
  }
  for (const std::string& line : services::http::header_lines(request, kEmbeddedOrigin, "ua")) {
    require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "a request header line holds no line break or NUL");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Host& h = host();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  std::string command(input.substr(0, newline));
  auto parsed = bridge::parse_command_args(command, input.substr(newline + 1));
  if (auto* error = std::get_if<std::string>(&parsed)) {
    serialise(bridge::Reply::failure(*error));
    return 0;
  }
  const nlohmann::json& args = std::get<nlohmann::json>(parsed);

  // A command may answer later from a worker (save_watchlist writes on its own).
  auto answers = std::make_shared<Answers>();
  bridge::Caller caller{kMainWindow, kEmbeddedOrigin};
  h.dispatcher.dispatch(command, args, caller, [answers](bridge::Reply reply) {
    std::lock_guard lock(answers->mutex);
    answers->replies.push_back(std::move(reply));
    answers->changed.notify_all();
  });
  std::vector<bridge::Reply> replies;
  {
    std::unique_lock lock(answers->mutex);
    answers->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return !answers->replies.empty(); });
    replies = answers->replies;
  }
  require(replies.size() == 1, "a call is answered exactly once");
  serialise(replies.front());
  ++calls;
  if (from_handler(replies.front())) ++handler_calls;
  // A request handle http.fetch opened is closed again, so no later input can send it.
  if (command == "http.fetch" && replies.front().ok()) {
    h.resources.close(replies.front().value.get<std::uint32_t>());
  }
  if (command == "http.fetch" && args.is_object())
    check_request_headers(bridge::Args(command, args));
  return 0;
}
