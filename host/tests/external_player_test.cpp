/*
 * Tests the external-player code: building mpv and VLC command lines from a play request, refusing
 * fields that could add options or leave the https scope, finding player programs on a search path
 * or in desktop entries, and following mpv's reports over a Unix socket. Argument tests go through
 * `build`, which always passes the https-only scope. Socket tests start a FakeMpv that listens on
 * a temporary path and runs a script on its own thread, while MpvIpcReader connects to it and
 * pushes readings into a mutex-guarded Reports sink. The fake's destructor joins that thread, so
 * each test closes the block holding the fake and the reader before it checks the readings.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "common/unique_fd.hpp"
#include "permissions/permissions.hpp"
#include "platform/external_players.hpp"
#include "platform/mpv_ipc.hpp"
#include "services/external_player/player_arguments.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::services::external_player {
namespace {

using namespace std::chrono_literals;
using sorvani::testing::TempDir;
using sorvani::testing::write_file;

// A scope with one https wildcard in its first list and an empty second list; every `build` call
// uses it.
const permissions::Scope kHttpsOnly{{{"https://*"}}, {}};

using Built = std::variant<std::vector<std::string>, std::string>;

// Alternative 0 is the argument list and alternative 1 the refusal text, as the tests read them
// with std::get<0> and holds_alternative<std::string>.
Built build(PlayerKind player, PlayRequest request,
            std::optional<std::string> socket = std::nullopt) {
  return player_arguments(player, request, kHttpsOnly, socket);
}

// Every field is set, with a quote in the user agent and a newline and a tab in the title, so one
// request exercises each option and the title cleanup.
PlayRequest episode() {
  PlayRequest request;
  request.url = "https://filedon.co/storage/videos/kbp12-720.mp4";
  request.referer = "https://filedon.co/embed/kbp12-720";
  request.user_agent = "Mozilla/5.0 (X11; Linux x86_64) Gecko, \"quoted\"";
  request.start = 754.6;
  request.title = "Ksatria Bulan Perak\nEpisode 12\t Subtitle Indonesia";
  return request;
}

TEST(PlayerArguments, BuildsEachPlayersOptionsFromTheFields) {
  // The start of 754.6 becomes 754, so the fraction is dropped rather than rounded. The title's
  // newline and tab each become one space. The user agent keeps its quotes inside an appended
  // header field, the socket path becomes the IPC option, and the address comes last.
  const std::vector<std::string> mpv = {
      "--referrer=https://filedon.co/embed/kbp12-720",
      "--http-header-fields-append=User-Agent: Mozilla/5.0 (X11; Linux x86_64) Gecko, \"quoted\"",
      "--start=754",
      "--force-media-title=Ksatria Bulan Perak Episode 12 Subtitle Indonesia",
      "--input-ipc-server=/run/user/1000/sorvani/mpv-1.sock",
      "https://filedon.co/storage/videos/kbp12-720.mp4",
  };
  EXPECT_EQ(std::get<0>(build(PlayerKind::Mpv, episode(), "/run/user/1000/sorvani/mpv-1.sock")),
            mpv);
  // VLC gets no user-agent or socket option, although the request sets a user agent.
  const std::vector<std::string> vlc = {
      "--http-referrer=https://filedon.co/embed/kbp12-720",
      "--start-time=754",
      "--meta-title=Ksatria Bulan Perak Episode 12 Subtitle Indonesia",
      "https://filedon.co/storage/videos/kbp12-720.mp4",
  };
  EXPECT_EQ(std::get<0>(build(PlayerKind::Vlc, episode())), vlc);

  // A request holding only an address still gets an explicit start of 0.
  PlayRequest bare;
  bare.url = "https://filedon.co/v.mp4";
  EXPECT_EQ(std::get<0>(build(PlayerKind::Mpv, bare)),
            (std::vector<std::string>{"--start=0", "https://filedon.co/v.mp4"}));
}

TEST(PlayerArguments, RefusesFieldsThatCouldChangeWhatThePlayerDoes) {
  struct Case {
    const char* what;
    std::function<void(PlayRequest&)> change;
  };
  // Each case changes one field of an otherwise valid episode; line breaks in the address, referer
  // or user agent, or an address that starts with `--`, would reach the player as extra options or
  // header lines.
  const Case cases[] = {
      {"an address with a space", [](PlayRequest& r) { r.url = "https://filedon.co/a b.mp4"; }},
      {"an address with a line break",
       [](PlayRequest& r) { r.url = "https://filedon.co/a.mp4\n--script=/tmp/x"; }},
      {"a plain http address", [](PlayRequest& r) { r.url = "http://filedon.co/a.mp4"; }},
      {"a file address", [](PlayRequest& r) { r.url = "file:///etc/passwd"; }},
      {"an option in place of the address", [](PlayRequest& r) { r.url = "--script=/tmp/x"; }},
      {"a referer with a line break",
       [](PlayRequest& r) { r.referer = "https://a.test/\r\nCookie: x"; }},
      {"a user agent with a line break", [](PlayRequest& r) { r.user_agent = "UA\nX: y"; }},
      {"a negative start", [](PlayRequest& r) { r.start = -1; }},
      {"a start that is no number", [](PlayRequest& r) { r.start = std::nan(""); }},
  };
  for (const Case& bad : cases) {
    // Both players must refuse; the case name is streamed so a failure shows which one slipped
    // through.
    for (PlayerKind player : {PlayerKind::Mpv, PlayerKind::Vlc}) {
      PlayRequest request = episode();
      bad.change(request);
      // Only the kind of result is checked, not the wording of the refusal.
      EXPECT_TRUE(std::holds_alternative<std::string>(build(player, request))) << bad.what;
    }
  }
}

TEST(PlayerArguments, RefusesAnAddressOutsideTheHttpScope) {
  // An empty scope admits no address, so even the valid https episode is refused.
  const permissions::Scope nothing{{}, {}};
  EXPECT_TRUE(std::holds_alternative<std::string>(
      player_arguments(PlayerKind::Mpv, episode(), nothing, std::nullopt)));
}

TEST(PlayerArguments, TitlesLoseControlCharactersAndExtraSpace) {
  // CR, LF, tab and DEL all count as space, runs of space shrink to one and both ends are trimmed;
  // a title made only of line breaks becomes empty.
  EXPECT_EQ(displayable_title("  A\r\n\tB  \x7f C "), "A B C");
  EXPECT_EQ(displayable_title("\n\n"), "");
}

void make_program(const std::filesystem::path& path) {
  // A shell script with mode 0755, so the search sees it as an executable program.
  write_file(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), 0755);
}

TEST(FindExternalPlayers, LooksOnThePathThenInDesktopEntries) {
  TempDir dir;
  const auto bin = dir.path() / "bin";
  const auto share = dir.path() / "share";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(share / "applications");
  // Empty folders give no players at all.
  EXPECT_TRUE(platform::find_external_players(bin.string(), {share}).empty())
      << "a player not on the path and without a desktop entry";

  make_program(bin / "mpv");
  // This vlc has no execute bit, so the path search must pass over it.
  write_file(bin / "vlc", "not executable");
  // The first search entry is relative; mpv is still found through the bin entry, and only one
  // player results.
  auto found = platform::find_external_players("relative:" + bin.string(), {share});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "mpv");
  EXPECT_EQ(found[0].executable, bin / "mpv");

  const auto vlc = dir.path() / "opt" / "vlc";
  std::filesystem::create_directories(vlc.parent_path());
  make_program(vlc);
  // An Exec line in an action section comes before the [Desktop Entry] section and must be
  // ignored. Only the entry's own Exec counts, and its first word gives the executable, without
  // the argument or the %U field code.
  write_file(share / "applications" / "vlc.desktop",
             "[Desktop Action x]\nExec=/bin/false\n[Desktop Entry]\nName=VLC\nExec=" +
                 vlc.string() + " --started-from-file %U\n");
  found = platform::find_external_players(bin.string(), {share});
  // The desktop-entry player comes after the one found on the path.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].id, "vlc");
  EXPECT_EQ(found[1].name, "VLC");
  EXPECT_EQ(found[1].executable, vlc);
}

// A stand-in for mpv's side of the socket: accepts one connection and follows a script.
class FakeMpv {
 public:
  using Script = std::function<void(int client)>;

  // Binding and listening finish before the thread starts, so a reader created after the
  // constructor finds the socket ready. The thread accepts one client and runs the script only if
  // accept succeeds.
  FakeMpv(const std::filesystem::path& path, Script script) {
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_.get(), 1), 0);
    thread_ = std::thread([this, script] {
      common::UniqueFd client(::accept(listener_.get(), nullptr, nullptr));
      if (client.valid()) script(client.get());
    });
  }
  // Blocks until the script returns, so a test must let the reader finish or close before the fake
  // goes out of scope.
  ~FakeMpv() { thread_.join(); }

  // Each message ends in a newline, as mpv's IPC protocol separates messages by lines.
  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
  // the test process.
  static void say(int client, const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(::send(client, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }

  // Reads until `needle` has arrived; what was read.
  static std::string await(int client, const std::string& needle) {
    std::string seen;
    char buffer[512];
    while (seen.find(needle) == std::string::npos) {
      ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      // End of stream or an error stops the loop, so the result may lack `needle`.
      if (got <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
  }

 private:
  common::UniqueFd listener_;
  std::thread thread_;
};

// `sink` returns a callback that captures `this`, so a Reports must outlive the reader that calls
// it; each push takes the mutex.
struct Reports {
  std::mutex mutex;
  std::vector<platform::PlayerReading> readings;
  platform::MpvIpcReader::Report sink() {
    return [this](const platform::PlayerReading& reading) {
      std::lock_guard lock(mutex);
      readings.push_back(reading);
    };
  }
};

// Builds one mpv property-change event; for example change("time-pos", "12.5") gives
// {"event":"property-change","id":1,"name":"time-pos","data":12.5}. The value goes in raw, so a
// string value has to carry its own quotes.
std::string change(const char* name, const std::string& value) {
  return std::string("{\"event\":\"property-change\",\"id\":1,\"name\":\"") + name +
         "\",\"data\":" + value + "}";
}

TEST(MpvIpcReader, ReportsPositionsThenTheLastOneWhenThePlayerEnds) {
  TempDir dir;
  const auto socket = dir.path() / "mpv.sock";
  Reports reports;
  {
    FakeMpv mpv(socket, [](int client) {
      // The reader's observe request for duration ends the opening requests; the time-pos
      // observation must have been asked for among them.
      std::string asked = FakeMpv::await(client, "\"duration\"]}\n");
      EXPECT_NE(asked.find("[\"observe_property\",1,\"time-pos\"]"), std::string::npos);
      FakeMpv::say(client, change("duration", "1440.0"));
      FakeMpv::say(client, change("time-pos", "12.5"));
      // A pause longer than the reader's 100 ms setting, before the later messages arrive.
      std::this_thread::sleep_for(250ms);
      // A command reply and a line that is not JSON must both be skipped without ending the
      // reading.
      FakeMpv::say(client, "{\"request_id\":0,\"error\":\"success\"}\nnot json");
      // A position that is not a number must not replace 754.2.
      FakeMpv::say(client, change("time-pos", "754.2") + "\n" + change("time-pos", "\"x\""));
      FakeMpv::say(client, "{\"event\":\"end-file\",\"reason\":\"quit\"}");
      // A position sent after the file ended must not change the last reading.
      FakeMpv::say(client, change("time-pos", "null"));
    });
    platform::MpvIpcReader reader(socket, 100ms, reports.sink());
    reader.run(5s);
  }
  // The number of progress readings depends on timing, so only the order is checked: every reading
  // but the last is open, and the last one is ended and carries the last numeric position and the
  // duration.
  ASSERT_GE(reports.readings.size(), 2u);
  EXPECT_FALSE(reports.readings.front().ended);
  for (std::size_t i = 0; i + 1 < reports.readings.size(); ++i) {
    EXPECT_FALSE(reports.readings[i].ended);
  }
  const auto& last = reports.readings.back();
  EXPECT_TRUE(last.ended);
  EXPECT_EQ(last.position, 754.2);
  EXPECT_EQ(last.duration, 1440.0);
}

TEST(MpvIpcReader, EndsWithoutAPlaceWhenTheSocketClosesEarlyOrNeverOpens) {
  TempDir dir;
  Reports closed;
  {
    // The script returns at once, so the connection closes before any event arrives.
    FakeMpv mpv(dir.path() / "early.sock", [](int) {});
    platform::MpvIpcReader reader(dir.path() / "early.sock", 1s, closed.sink());
    reader.run(5s);
  }
  ASSERT_EQ(closed.readings.size(), 1u);
  EXPECT_TRUE(closed.readings[0].ended);
  // An ended reading with no position, because none was ever reported.
  EXPECT_FALSE(closed.readings[0].position);

  Reports absent;
  // No socket exists at this path; the reader still gives exactly one ended reading within its 300
  // ms.
  platform::MpvIpcReader reader(dir.path() / "absent.sock", 1s, absent.sink());
  reader.run(300ms);
  ASSERT_EQ(absent.readings.size(), 1u);
  EXPECT_TRUE(absent.readings[0].ended);
}

TEST(MpvIpcReader, StopAsksThePlayerToQuitAndKeepsWhatItLastSaid) {
  TempDir dir;
  const auto socket = dir.path() / "mpv.sock";
  Reports reports;
  {
    FakeMpv mpv(socket, [](int client) {
      FakeMpv::await(client, "\"duration\"]}\n");
      FakeMpv::say(client, change("time-pos", "300"));
      FakeMpv::await(client, "{\"command\":[\"quit\"]}");
      FakeMpv::say(client, change("time-pos", "301"));
    });
    // The 10 s setting keeps any reading except the final one out of this test; the only reading
    // comes from stop.
    platform::MpvIpcReader reader(socket, 10s, reports.sink());
    std::thread stopper([&reader] {
      std::this_thread::sleep_for(300ms);
      // stop is called from another thread while run blocks.
      reader.stop();
    });
    reader.run(5s);
    stopper.join();
  }
  ASSERT_EQ(reports.readings.size(), 1u);
  EXPECT_TRUE(reports.readings[0].ended);
  // The position sent after the quit command is the one kept, so the reader goes on reading after
  // it asks the player to quit.
  EXPECT_EQ(reports.readings[0].position, 301);
}

}  // namespace
}  // namespace sorvani::services::external_player
