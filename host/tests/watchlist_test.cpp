/*
 * Tests where the data folder is found and how the `save_watchlist` command writes the watchlist.
 * The fixture points XDG_DATA_HOME at a temporary folder and registers the command on a
 * dispatcher. Calls go through the dispatcher as the page would make them. The tests expect the
 * text to be written to `watchlist.json.tmp` and then renamed over `watchlist.json`. Failures are
 * checked against the operating system's message text for the error code.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "commands/data_dir.hpp"
#include "commands/save_watchlist.hpp"
#include "support/replies.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::commands {
namespace {

namespace fs = std::filesystem;
using sorvani::testing::read_file;
using sorvani::testing::ScopedEnv;
using sorvani::testing::TempDir;
using sorvani::testing::write_file;

// The folder name appended to the data home in every expected path.
constexpr const char* kIdentifier = "com.velmor.tayora-desktop";

// Produces the generic-category message for an errno value, which is the text the command is
// expected to answer with.
std::string os_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// An absolute XDG_DATA_HOME is used, and lexically_normal makes a trailing slash compare equal.
// When the variable is unset, empty or relative, the folder falls back to `$HOME/.local/share`.
TEST(DataDirectory, FollowsXdgDataHomeWhenItIsAbsolute) {
  struct Case {
    std::optional<std::string> xdg_data_home;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"/srv/data", "/srv/data/com.velmor.tayora-desktop"},
      {"/srv/data/", "/srv/data/com.velmor.tayora-desktop"},
      {std::nullopt, "/home/tester/.local/share/com.velmor.tayora-desktop"},
      {"", "/home/tester/.local/share/com.velmor.tayora-desktop"},
      {"relative/data", "/home/tester/.local/share/com.velmor.tayora-desktop"},
  };
  // HOME is fixed so the fallback path is predictable. Each case's ScopedEnv lives for one loop
  // pass, so its setting ends before the next case sets its own.
  ScopedEnv home("HOME", "/home/tester");
  for (const Case& c : cases) {
    ScopedEnv data_home("XDG_DATA_HOME", c.xdg_data_home);
    DataDirectory directory = data_directory();
    ASSERT_TRUE(directory.path) << directory.error;
    EXPECT_EQ(directory.path->lexically_normal(), fs::path(c.expected))
        << c.xdg_data_home.value_or("(unset)");
  }
}

class SaveWatchlist : public ::testing::Test {
 protected:
  // temp_ is declared before data_home_ and directory_, so it is built first, and these
  // initialisers can use its path.
  SaveWatchlist()
      : data_home_("XDG_DATA_HOME", (temp_.path() / "data").string()),
        directory_(temp_.path() / "data" / kIdentifier),
        dispatcher_(sorvani::testing::kEmbeddedOrigin) {
    register_save_watchlist(dispatcher_);
  }

  bridge::Reply save(const nlohmann::json& args) {
    return sorvani::testing::call(dispatcher_, "save_watchlist", args);
  }

  fs::path file() const { return directory_ / "watchlist.json"; }
  fs::path temporary() const { return directory_ / "watchlist.json.tmp"; }

  TempDir temp_;
  ScopedEnv data_home_;
  fs::path directory_;
  bridge::Dispatcher dispatcher_;
};

// The directory does not exist yet, so the first save must create it. The second text carries
// UTF-8, CRLF and a trailing space, and must come back byte for byte. No temporary file may be
// left behind.
TEST_F(SaveWatchlist, CreatesTheMissingDirectoryAndKeepsOnlyTheLastText) {
  ASSERT_FALSE(fs::exists(directory_));
  EXPECT_TRUE(save({{"json", R"({"anime":[]})"}}).ok());
  const std::string second =
      "{\"anime\":[{\"title\":\"Kimi no Na wa \xE2\x80\x94 \xC3\xA9\"}]}\r\n ";
  bridge::Reply reply = save({{"json", second}});
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(read_file(file()), second);
  EXPECT_FALSE(fs::exists(temporary()));
}

// The callback records the thread it ran on. wait blocks until the reply arrives, so the
// comparison after it sees the recorded id.
TEST_F(SaveWatchlist, WritesAndAnswersOnAWorkerNotTheCallingThread) {
  sorvani::testing::PendingReply pending;
  std::thread::id answered_on;
  dispatcher_.dispatch("save_watchlist", {{"json", "{}"}},
                       bridge::Caller{"main", sorvani::testing::kEmbeddedOrigin},
                       [&answered_on, respond = pending.responder()](bridge::Reply reply) {
                         answered_on = std::this_thread::get_id();
                         respond(std::move(reply));
                       });
  ASSERT_TRUE(pending.wait().ok());
  EXPECT_NE(answered_on, std::this_thread::get_id());
  EXPECT_EQ(read_file(file()), "{}");
}

// An empty string produces an empty file, which shows that nothing such as a newline is added.
TEST_F(SaveWatchlist, StoresTheTextWithNothingAdded) {
  ASSERT_TRUE(save({{"json", ""}}).ok());
  EXPECT_EQ(fs::file_size(file()), 0u);
  ASSERT_TRUE(save({{"json", "{}"}}).ok());
  EXPECT_EQ(read_file(file()), "{}");
}

// Making `watchlist.json` a folder makes the final rename fail with EISDIR, and the folder's
// contents stay untouched.
TEST_F(SaveWatchlist, AFailedRenameLeavesThePreviousFileAndAnswersTheSystemText) {
  fs::create_directories(file());
  write_file(file() / "keep", "old");
  bridge::Reply reply = save({{"json", "{}"}});
  EXPECT_FALSE(reply.ok());
  EXPECT_EQ(reply.error, os_text(EISDIR));
  EXPECT_EQ(read_file(file() / "keep"), "old");
}

// Making the temporary path a folder makes the write fail, so the earlier text survives.
TEST_F(SaveWatchlist, AFailedWriteLeavesThePreviousFile) {
  ASSERT_TRUE(save({{"json", "old"}}).ok());
  fs::create_directories(temporary());
  bridge::Reply reply = save({{"json", "new"}});
  EXPECT_EQ(reply.error, os_text(EISDIR));
  EXPECT_EQ(read_file(file()), "old");
}

// A plain file sits where the data folder should be, so creating the directory fails with ENOTDIR.
TEST_F(SaveWatchlist, ADirectoryThatCannotBeCreatedAnswersTheSystemText) {
  write_file(temp_.path() / "data", "a file where the folder should be");
  bridge::Reply reply = save({{"json", "{}"}});
  EXPECT_EQ(reply.error, os_text(ENOTDIR));
}

// Bad arguments are refused before any directory is created.
TEST_F(SaveWatchlist, BadArgumentsNameTheArgumentAndTheCommand) {
  EXPECT_EQ(save(nlohmann::json::object()).error,
            "command save_watchlist missing required key json");
  EXPECT_EQ(save({{"json", 3}}).error,
            "invalid args `json` for command `save_watchlist`: expected a string");
  EXPECT_FALSE(fs::exists(directory_));
}

}  // namespace
}  // namespace sorvani::commands
