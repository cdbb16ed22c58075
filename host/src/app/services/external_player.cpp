#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/services/services.hpp"
#include "identity.hpp"
#include "platform/external_players.hpp"
#include "platform/mpv_ipc.hpp"
#include "services/external_player/player_arguments.hpp"
#include "services/work_queue.hpp"

namespace sorvani::app {

namespace {

namespace player = services::external_player;

// The event that carries an external player's place to the page.
constexpr const char* kPlayerEvent = "external-player";
// How often the place is sent while the player runs.
constexpr std::chrono::milliseconds kReportInterval{5000};
// How long mpv gets to open its socket after it starts.
constexpr std::chrono::milliseconds kConnectWithin{15000};
constexpr std::chrono::milliseconds kEndGrace{2000};
constexpr std::chrono::milliseconds kExitPoll{200};

// A private folder (mode 0700, the user's own) for the players' sockets in the user's runtime
// folder, or none when there is no runtime folder.
std::optional<std::filesystem::path> socket_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(runtime) / kIdentifier;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      ::chmod(folder.c_str(), 0700) != 0) {
    return std::nullopt;
  }
  return folder;
}

nlohmann::json seconds_json(const std::optional<double>& seconds) {
  return seconds ? nlohmann::json(*seconds) : nlohmann::json(nullptr);
}

// One run of an external player: its process and, for mpv, the reader of its socket, on a thread
// of their own. Reports go to `report`; the last one, marked ended, comes once the player is gone.
class Session {
 public:
  using Report = std::function<void(const platform::PlayerReading&)>;

  Session(platform::ChildProcess child, std::optional<std::filesystem::path> socket, Report report)
      : socket_(std::move(socket)) {
    auto last = std::make_shared<platform::PlayerReading>();
    last->ended = true;
    if (socket_) {
      reader_ = std::make_unique<platform::MpvIpcReader>(
          *socket_, kReportInterval, [report, last](const platform::PlayerReading& reading) {
            if (reading.ended) {
              *last = reading;
            } else {
              report(reading);
            }
          });
    }
    thread_ = std::thread([this, child = std::move(child), report, last]() mutable {
      if (reader_) {
        reader_->run(kConnectWithin);
        if (!child.wait_for(kEndGrace)) child.end(kEndGrace);
      } else {
        while (!stopping_ && !child.wait_for(kExitPoll)) {
        }
        child.end(kEndGrace);
      }
      std::error_code ignored;
      if (socket_) std::filesystem::remove(*socket_, ignored);
      report(*last);
    });
  }

  ~Session() {
    stop();
    thread_.join();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Ends the player: mpv is asked to quit over its socket, another player is terminated.
  void stop() {
    stopping_ = true;
    if (reader_) reader_->stop();
  }

 private:
  std::optional<std::filesystem::path> socket_;
  std::unique_ptr<platform::MpvIpcReader> reader_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// What the commands and the sessions' reports share; sessions are touched on the main thread only.
struct PlayerState {
  explicit PlayerState(shell::Shell& shell) : shell(shell) {}
  shell::Shell& shell;
  permissions::Scope http_scope;
  std::mutex players_mutex;
  std::optional<std::vector<platform::ExternalPlayer>> players;
  std::map<int, std::unique_ptr<Session>> sessions;
  int last_session = 0;
  bool closed = false;
};

nlohmann::json players_json(const std::vector<platform::ExternalPlayer>& players) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& found : players) {
    list.push_back({{"id", found.id}, {"name", found.name}, {"readsPosition", found.id == "mpv"}});
  }
  return list;
}

std::optional<platform::ExternalPlayer> player_by_id(PlayerState& state, const std::string& id) {
  std::lock_guard lock(state.players_mutex);
  if (!state.players) return std::nullopt;
  for (const auto& found : *state.players) {
    if (found.id == id) return found;
  }
  return std::nullopt;
}

// Sends a session's reading to the page; the end of a session also lets it go.
void deliver(const std::weak_ptr<PlayerState>& weak, int session_id,
             const platform::PlayerReading& reading) {
  auto state = weak.lock();
  if (!state || state->closed) return;
  if (shell::Window* main = state->shell.window(kMainWindow)) {
    main->emit(kPlayerEvent, {{"session", session_id},
                              {"ended", reading.ended},
                              {"position", seconds_json(reading.position)},
                              {"duration", seconds_json(reading.duration)}});
  }
  if (reading.ended) state->sessions.erase(session_id);
}

bridge::Reply open_player(const std::shared_ptr<PlayerState>& state, const std::string& id,
                          const player::PlayRequest& request) {
  std::optional<platform::ExternalPlayer> chosen = player_by_id(*state, id);
  if (!chosen) return bridge::Reply::failure("Pemutar itu tidak ditemukan di komputer ini.");
  const bool mpv = chosen->id == "mpv";
  const int session_id = ++state->last_session;
  std::optional<std::filesystem::path> socket;
  if (mpv) {
    if (auto folder = socket_folder()) {
      socket = *folder /
               ("mpv-" + std::to_string(::getpid()) + "-" + std::to_string(session_id) + ".sock");
      std::error_code ignored;
      std::filesystem::remove(*socket, ignored);
    }
  }
  auto built = player::player_arguments(mpv ? player::PlayerKind::Mpv : player::PlayerKind::Vlc,
                                        request, state->http_scope,
                                        socket ? std::optional(socket->string()) : std::nullopt);
  if (auto* refusal = std::get_if<std::string>(&built)) return bridge::Reply::failure(*refusal);
  platform::ChildProcess child;
  if (auto error = platform::ChildProcess::start(
          chosen->executable, std::get<std::vector<std::string>>(built), child)) {
    return bridge::Reply::failure("Pemutar tidak bisa dijalankan: " + *error);
  }
  std::weak_ptr<PlayerState> weak = state;
  auto report = [weak, session_id](const platform::PlayerReading& reading) {
    if (auto state = weak.lock()) {
      state->shell.post([weak, session_id, reading] { deliver(weak, session_id, reading); });
    }
  };
  state->sessions.emplace(session_id, std::make_unique<Session>(std::move(child), socket, report));
  return bridge::Reply::json({{"session", session_id}});
}

// Media players of the user's: which are installed (looked up once per run), starting one on a
// video from structured fields, its place reported as the event "external-player", and ending it.
class ExternalPlayerService final : public Service {
 public:
  ~ExternalPlayerService() override {
    if (!state_) return;
    state_->closed = true;
    for (auto& [id, session] : state_->sessions) session->stop();
    state_->sessions.clear();
  }

  void init(ServiceContext& context) override {
    state_ = std::make_shared<PlayerState>(context.shell);
    state_->http_scope = context.permissions.http_scope();
    std::weak_ptr<PlayerState> weak = state_;
    services::WorkQueue& work = work_;

    context.dispatcher.add(
        "externalPlayer.list",
        [weak, &work](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
          auto state = weak.lock();
          if (!state) return respond(bridge::Reply::failure("Pemutar lain tidak tersedia."));
          work.post([state, respond] {
            std::lock_guard lock(state->players_mutex);
            if (!state->players) {
              const char* search_path = std::getenv("PATH");
              state->players = platform::find_external_players(search_path ? search_path : "",
                                                               platform::desktop_data_dirs());
            }
            respond(bridge::Reply::json(players_json(*state->players)));
          });
        });

    context.dispatcher.add(
        "externalPlayer.open",
        [weak](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
          player::PlayRequest request;
          std::string id = args.string("player");
          request.url = args.string("url");
          request.referer = args.optional_string("referer");
          request.user_agent = args.optional_string("userAgent");
          request.start = static_cast<double>(args.integer("start"));
          request.title = args.optional_string("title").value_or("");
          auto state = weak.lock();
          respond(state ? open_player(state, id, request)
                        : bridge::Reply::failure("Pemutar lain tidak tersedia."));
        });

    context.dispatcher.add(
        "externalPlayer.stop",
        [weak](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
          const auto session_id = args.integer("session");
          if (auto state = weak.lock()) {
            auto found = state->sessions.find(static_cast<int>(session_id));
            if (found != state->sessions.end()) found->second->stop();
          }
          respond(bridge::Reply::null());
        });
  }

 private:
  std::shared_ptr<PlayerState> state_;
  services::WorkQueue work_;
};

}  // namespace

std::unique_ptr<Service> external_player_service() {
  return std::make_unique<ExternalPlayerService>();
}

}  // namespace sorvani::app
