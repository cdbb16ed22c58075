#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "commands/data_dir.hpp"
#include "permissions/permissions.hpp"
#include "services/files/file_grants.hpp"
#include "services/files/text_files.hpp"
#include "support/replies.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::services {
namespace {

namespace fs = std::filesystem;
using sorvani::testing::read_file;
using sorvani::testing::ScopedEnv;
using sorvani::testing::TempDir;
using sorvani::testing::write_file;

using sorvani::testing::kEmbeddedOrigin;
namespace support = sorvani::testing;

class TextFiles : public ::testing::Test {
 protected:
  TextFiles() : dispatcher_(kEmbeddedOrigin) {
    dispatcher_.set_authoriser(permissions::Permissions(kEmbeddedOrigin).authoriser());
    register_text_files(dispatcher_, grants_, work_);
    fs::create_directories(dir() / "picked");
    fs::create_directories(dir() / "outside");
    write_file(backup(), "{\"history\":[]}");
    write_file(secret(), "secret");
    grant(backup());
  }

  void grant(const fs::path& path) { EXPECT_TRUE(grants_.grant(path, path.string())) << path; }

  bridge::Reply call(const char* command, const nlohmann::json& args) {
    return sorvani::testing::call(dispatcher_, command, args);
  }
  bridge::Reply read(const fs::path& path) {
    return call("fs.readTextFile", {{"path", path.string()}});
  }
  bridge::Reply write(const fs::path& path, const std::string& text) {
    return call("fs.writeTextFile", {{"path", path.string()}, {"text", text}});
  }

  const fs::path& dir() const { return temp_.path(); }
  fs::path backup() const { return dir() / "picked" / "backup.json"; }
  fs::path secret() const { return dir() / "outside" / "secret.txt"; }

  TempDir temp_;
  FileGrants grants_;
  WorkQueue work_;
  bridge::Dispatcher dispatcher_;
};

std::string text_of(const bridge::Reply& reply) {
  return std::string(reply.bytes.begin(), reply.bytes.end());
}

TEST_F(TextFiles, AGrantedFileCanBeReadAndWritten) {
  bridge::Reply reply = read(backup());
  ASSERT_EQ(reply.kind, bridge::Reply::Kind::Bytes) << reply.error;
  EXPECT_EQ(text_of(reply), "{\"history\":[]}");

  const std::string text = "{\n  \"judul\": \"Sh\xC5\x8Dnen\"\n}";
  reply = write(backup(), text);
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(read_file(backup()), text);
}

TEST_F(TextFiles, APathPickedInTheSaveDialogIsCreatedOnWrite) {
  const fs::path fresh = dir() / "picked" / "new-backup.json";
  grant(fresh);
  ASSERT_TRUE(write(fresh, "{}").ok());
  EXPECT_EQ(text_of(read(fresh)), "{}");
}

TEST_F(TextFiles, EveryOtherPathIsRefusedAndLeftAlone) {
  fs::create_symlink(secret(), dir() / "picked" / "link.json");
  ScopedEnv data_home("XDG_DATA_HOME", (dir() / "data").string());
  const fs::path watchlist = *commands::data_directory().path / "watchlist.json";
  fs::create_directories(watchlist.parent_path());
  write_file(watchlist, "[]");

  const std::vector<std::string> refused{
      secret().string(),
      (dir() / "picked" / "other.json").string(),
      backup().string() + "/../../outside/secret.txt",
      (dir() / "picked" / ".." / "outside" / "secret.txt").string(),
      (dir() / "picked" / "link.json").string(),
      watchlist.string(),
      "",
      "backup.json",
  };
  for (const std::string& path : refused) {
    EXPECT_EQ(read(path).error, "forbidden path: " + path);
    EXPECT_EQ(write(path, "overwritten").error, "forbidden path: " + path);
  }
  EXPECT_EQ(read_file(secret()), "secret");
  EXPECT_EQ(read_file(watchlist), "[]");
  EXPECT_FALSE(fs::exists(dir() / "picked" / "other.json"));
}

TEST_F(TextFiles, AGrantedFileLaterReplacedByALinkIsRefused) {
  fs::remove(backup());
  fs::create_symlink(secret(), backup());
  EXPECT_EQ(read(backup()).error, "forbidden path: " + backup().string());
  EXPECT_EQ(write(backup(), "x").error, "forbidden path: " + backup().string());
  EXPECT_EQ(read_file(secret()), "secret");
}

TEST_F(TextFiles, OtherSpellingsOfAGrantedFileAreTheSameFile) {
  const fs::path spelled = dir() / "picked" / "." / ".." / "picked" / "backup.json";
  EXPECT_EQ(text_of(read(spelled)), "{\"history\":[]}");
}

TEST_F(TextFiles, TheGrantedFileIsReachedEvenWhenAnotherFolderTakesItsPlace) {
  // The picked folder moves away and another, holding a file of the same name, takes its path:
  // the page still reaches the file the user picked, never the stranger.
  fs::rename(dir() / "picked", dir() / "moved");
  fs::create_directories(dir() / "picked");
  write_file(backup(), "stranger");
  EXPECT_EQ(text_of(read(backup())), "{\"history\":[]}");
  ASSERT_TRUE(write(backup(), "{}").ok());
  EXPECT_EQ(read_file(dir() / "moved" / "backup.json"), "{}");
  EXPECT_EQ(read_file(backup()), "stranger");

  // A link to another folder in its place changes nothing either.
  fs::remove_all(dir() / "picked");
  fs::create_directory_symlink(dir() / "outside", dir() / "picked");
  write_file(dir() / "outside" / "backup.json", "stranger");
  EXPECT_EQ(text_of(read(backup())), "{}");
}

TEST_F(TextFiles, AFileNameThatIsNotUtf8IsReachedByTheTextThePageWasGiven) {
  // The dialog hands the page the name with U+FFFD for the byte that is not UTF-8.
  const fs::path latin1 = dir() / "picked" / "caf\xe9.json";
  const std::string shown = (dir() / "picked" / "caf\xef\xbf\xbd.json").string();
  write_file(latin1, "[1]");
  ASSERT_TRUE(grants_.grant(latin1, shown));
  bridge::Reply reply = read(shown);
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(text_of(reply), "[1]");
  ASSERT_TRUE(write(shown, "[2]").ok());
  EXPECT_EQ(read_file(latin1), "[2]");
}

TEST_F(TextFiles, FilesAndTextsAboveTheLimitAndFilesThatAreNotRegularAreRefused) {
  const fs::path big = dir() / "picked" / "big.json";
  write_file(big, "");
  fs::resize_file(big, kMaxTextFileSize + 1);
  grant(big);
  EXPECT_EQ(read(big).error, "failed to read " + big.string() + ": the file is larger than 64 MiB");
  EXPECT_EQ(write(backup(), std::string(kMaxTextFileSize + 1, 'x')).error,
            "failed to write " + backup().string() + ": the text is larger than 64 MiB");
  EXPECT_EQ(read_file(backup()), "{\"history\":[]}");

  // A pipe would keep the worker waiting for a writer that never comes.
  const fs::path pipe = dir() / "picked" / "pipe.json";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  grant(pipe);
  EXPECT_EQ(read(pipe).error, "failed to read " + pipe.string() + ": not a regular file");
}

TEST_F(TextFiles, ReadsAndWritesRunOffTheCallingThread) {
  std::thread::id answered_on;
  support::PendingReply pending;
  dispatcher_.dispatch("fs.readTextFile", {{"path", backup().string()}},
                       bridge::Caller{"main", kEmbeddedOrigin}, [&](bridge::Reply reply) {
                         answered_on = std::this_thread::get_id();
                         pending.responder()(std::move(reply));
                       });
  ASSERT_TRUE(pending.wait().ok());
  EXPECT_NE(answered_on, std::this_thread::get_id());
}

TEST_F(TextFiles, AGrantedFileThatIsGoneAnswersTheSystemText) {
  fs::remove(backup());
  EXPECT_EQ(read(backup()).error,
            "failed to read " + backup().string() + ": No such file or directory");
}

TEST_F(TextFiles, BadArgumentsNameTheArgumentAndTheCommand) {
  EXPECT_EQ(call("fs.readTextFile", nlohmann::json::object()).error,
            "command fs.readTextFile missing required key path");
  EXPECT_EQ(call("fs.writeTextFile", {{"path", backup().string()}}).error,
            "command fs.writeTextFile missing required key text");
  EXPECT_EQ(call("fs.writeTextFile", {{"path", backup().string()}, {"text", 1}}).error,
            "invalid args `text` for command `fs.writeTextFile`: expected a string");
  EXPECT_EQ(read_file(backup()), "{\"history\":[]}");
}

TEST(FileGrantsSet, GrantsFromOtherThreadsAreSeen) {
  TempDir temp;
  FileGrants grants;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 50; ++j)
        grants.grant(temp.path() / ("f" + std::to_string(i) + "-" + std::to_string(j)),
                     (temp.path() / ("f" + std::to_string(i) + "-" + std::to_string(j))).string());
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 50; ++j) {
      fs::path path = temp.path() / ("f" + std::to_string(i) + "-" + std::to_string(j));
      EXPECT_TRUE(grants.find(path.string())) << path;
    }
  }
}

}  // namespace
}  // namespace sorvani::services
