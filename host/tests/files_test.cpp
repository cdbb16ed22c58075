/*
 * Tests the text-file commands, which let the page read and write only files the user granted,
 * through a dispatcher with an authoriser, a grant set and a work queue. A fixture registers the
 * commands and creates a granted backup and an ungranted secret in a temporary directory. Its
 * tests cover refusing other paths and links, reaching a granted file after its folder moves or is
 * replaced, non-UTF-8 names reached through the text the page was given, size and file-type
 * limits, work off the calling thread, and error wording. Writes that run out of room run in
 * forked children, which mount a small tmpfs or lower the file-size limit and report JSON back
 * through a pipe. Later tests check what happens to queued work when the queue is destroyed, and
 * grants made from several threads.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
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

// Members are built in declaration order and destroyed in reverse, so the temporary directory is
// removed only after the dispatcher, queue and grants are gone.
class TextFiles : public ::testing::Test {
 protected:
  // Only backup() is granted; secret() exists but stays outside every grant.
  TextFiles() : dispatcher_(kEmbeddedOrigin) {
    dispatcher_.set_authoriser(permissions::Permissions(kEmbeddedOrigin).authoriser());
    register_text_files(dispatcher_, grants_, work_);
    fs::create_directories(dir() / "picked");
    fs::create_directories(dir() / "outside");
    write_file(backup(), "{\"history\":[]}");
    write_file(secret(), "secret");
    grant(backup());
  }

  // A grant maps a real path to the text the page will send for it; here both are the same.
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

// A Bytes reply carries the file's contents in `bytes`.
std::string text_of(const bridge::Reply& reply) {
  return std::string(reply.bytes.begin(), reply.bytes.end());
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// lstat reports a link's own mode, and the mask keeps the permission, setuid, setgid and sticky
// bits.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_F(TextFiles, AGrantedFileCanBeReadAndWritten) {
  bridge::Reply reply = read(backup());
  ASSERT_EQ(reply.kind, bridge::Reply::Kind::Bytes) << reply.error;
  // A read answers with raw bytes, not a JSON value.
  EXPECT_EQ(text_of(reply), "{\"history\":[]}");

  // The UTF-8 bytes must round-trip unchanged; a write answers with a null value.
  const std::string text = "{\n  \"judul\": \"Sh\xC5\x8Dnen\"\n}";
  reply = write(backup(), text);
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(read_file(backup()), text);
}

TEST_F(TextFiles, APathPickedInTheSaveDialogIsCreatedOnWrite) {
  const fs::path fresh = dir() / "picked" / "new-backup.json";
  grant(fresh);
  // umask can only be read by setting it, so it is set and then restored at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(write(fresh, "{}").ok());
  EXPECT_EQ(text_of(read(fresh)), "{}");
  // A new file gets 0666 less the umask; with a mask of 022 that is 0644.
  EXPECT_EQ(mode_of(fresh), 0666 & ~mask);
  // No temporary file is left next to the new one.
  EXPECT_EQ(names_in(dir() / "picked"),
            (std::vector<std::string>{"backup.json", "new-backup.json"}));
}

TEST_F(TextFiles, AWriteReplacesTheFileWholeAndKeepsItsMode) {
  fs::permissions(backup(), fs::perms::owner_read | fs::perms::owner_write);
  // A 300000-byte text, a two-byte one and an empty one; each must replace the whole file and keep
  // owner-only mode 0600.
  for (const std::string& text : {std::string(300000, 'a'), std::string("{}"), std::string()}) {
    ASSERT_TRUE(write(backup(), text).ok());
    EXPECT_EQ(read_file(backup()), text);
    EXPECT_EQ(mode_of(backup()), 0600u);
  }
  // Only the backup remains, so no temporary file survives the writes.
  EXPECT_EQ(names_in(dir() / "picked"), std::vector<std::string>{"backup.json"});
}

TEST_F(TextFiles, EveryOtherPathIsRefusedAndLeftAlone) {
  fs::create_symlink(secret(), dir() / "picked" / "link.json");
  ScopedEnv data_home("XDG_DATA_HOME", (dir() / "data").string());
  // The app's own data file under a redirected XDG_DATA_HOME, which the page must not reach
  // through these commands.
  const fs::path watchlist = *commands::data_directory().path / "watchlist.json";
  fs::create_directories(watchlist.parent_path());
  write_file(watchlist, "[]");

  // An ungranted file, an ungranted sibling in the picked folder, two paths that climb out with
  // `..`, a link inside the picked folder, the app's data file, an empty path and a relative name.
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
    // The error repeats the path exactly as sent.
    EXPECT_EQ(read(path).error, "forbidden path: " + path);
    EXPECT_EQ(write(path, "overwritten").error, "forbidden path: " + path);
  }
  EXPECT_EQ(read_file(secret()), "secret");
  EXPECT_EQ(read_file(watchlist), "[]");
  // The refused write did not create the file.
  EXPECT_FALSE(fs::exists(dir() / "picked" / "other.json"));
}

TEST_F(TextFiles, AGrantedFileLaterReplacedByALinkIsRefused) {
  // A link to a file, and one to a file that does not exist yet: neither is followed, neither is
  // replaced.
  const fs::path missing = dir() / "outside" / "missing.json";
  for (const fs::path& target : {secret(), missing}) {
    SCOPED_TRACE(target);
    fs::remove(backup());
    // The granted name itself is now a link, to an existing file or to one that does not exist
    // yet.
    fs::create_symlink(target, backup());
    EXPECT_EQ(read(backup()).error, "forbidden path: " + backup().string());
    EXPECT_EQ(write(backup(), "x").error, "forbidden path: " + backup().string());
    // The link is still there and unchanged, and no file appeared beside it or at its target.
    EXPECT_TRUE(fs::is_symlink(backup()));
    EXPECT_EQ(fs::read_symlink(backup()), target);
    EXPECT_EQ(names_in(dir() / "picked"), std::vector<std::string>{"backup.json"});
  }
  EXPECT_EQ(read_file(secret()), "secret");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(TextFiles, OtherSpellingsOfAGrantedFileAreTheSameFile) {
  // `.` and `..` lead back to picked/backup.json, so the read reaches the granted file.
  const fs::path spelled = dir() / "picked" / "." / ".." / "picked" / "backup.json";
  EXPECT_EQ(text_of(read(spelled)), "{\"history\":[]}");
}

TEST_F(TextFiles, TheGrantedFileIsReachedEvenWhenAnotherFolderTakesItsPlace) {
  // The picked folder moves away and another, holding a file of the same name, takes its path:
  // the page still reaches the file the user picked, never the stranger.
  fs::rename(dir() / "picked", dir() / "moved");
  fs::create_directories(dir() / "picked");
  write_file(backup(), "stranger");
  // The grant reaches the original file, now in moved, and not the new one at the old path.
  EXPECT_EQ(text_of(read(backup())), "{\"history\":[]}");
  ASSERT_TRUE(write(backup(), "{}").ok());
  EXPECT_EQ(read_file(dir() / "moved" / "backup.json"), "{}");
  // The write went to the moved file; the stranger stays as it was.
  EXPECT_EQ(read_file(backup()), "stranger");

  // A link to another folder in its place changes nothing either.
  fs::remove_all(dir() / "picked");
  fs::create_directory_symlink(dir() / "outside", dir() / "picked");
  write_file(dir() / "outside" / "backup.json", "stranger");
  // A link in the folder's place does not redirect the grant; the moved file's new content comes
  // back.
  EXPECT_EQ(text_of(read(backup())), "{}");
}

TEST_F(TextFiles, AFileNameThatIsNotUtf8IsReachedByTheTextThePageWasGiven) {
  // The dialog hands the page the name with U+FFFD for the byte that is not UTF-8.
  const fs::path latin1 = dir() / "picked" / "caf\xe9.json";
  const std::string shown = (dir() / "picked" / "caf\xef\xbf\xbd.json").string();
  write_file(latin1, "[1]");
  // The real name holds a Latin-1 byte, while the text the page will send holds U+FFFD in its
  // place.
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
  // resize_file makes a file one byte over the limit without writing its contents.
  fs::resize_file(big, kMaxTextFileSize + 1);
  grant(big);
  EXPECT_EQ(read(big).error, "failed to read " + big.string() + ": the file is larger than 64 MiB");
  // A text one byte over the limit is refused before the backup is touched.
  EXPECT_EQ(write(backup(), std::string(kMaxTextFileSize + 1, 'x')).error,
            "failed to write " + backup().string() + ": the text is larger than 64 MiB");
  EXPECT_EQ(read_file(backup()), "{\"history\":[]}");

  // A pipe would keep the worker waiting for a writer that never comes.
  const fs::path pipe = dir() / "picked" / "pipe.json";
  // A FIFO in the granted folder, granted like any file.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  grant(pipe);
  EXPECT_EQ(read(pipe).error, "failed to read " + pipe.string() + ": not a regular file");
  EXPECT_EQ(write(pipe, "x").error, "failed to write " + pipe.string() + ": not a regular file");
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
  // The reply came from another thread, so the command ran off the calling thread.
  EXPECT_NE(answered_on, std::this_thread::get_id());
}

TEST_F(TextFiles, AGrantedFileThatIsGoneAnswersTheSystemText) {
  fs::remove(backup());
  // The system's own text for ENOENT follows the path.
  EXPECT_EQ(read(backup()).error,
            "failed to read " + backup().string() + ": No such file or directory");
}

TEST_F(TextFiles, BadArgumentsNameTheArgumentAndTheCommand) {
  EXPECT_EQ(call("fs.readTextFile", nlohmann::json::object()).error,
            "command fs.readTextFile missing required key path");
  EXPECT_EQ(call("fs.writeTextFile", {{"path", backup().string()}}).error,
            "command fs.writeTextFile missing required key text");
  // A missing key is reported by name; a key of the wrong type gets a different message naming the
  // argument and the command.
  EXPECT_EQ(call("fs.writeTextFile", {{"path", backup().string()}, {"text", 1}}).error,
            "invalid args `text` for command `fs.writeTextFile`: expected a string");
  // None of the bad calls touched the backup.
  EXPECT_EQ(read_file(backup()), "{\"history\":[]}");
}

// How a write runs out of room part way through the file.
enum class TooLittleRoom {
  // A small file system of its own, mounted in a private mount namespace.
  FullDisk,
  // A file-size limit on the process: the write fails with EFBIG.
  FileSizeLimit,
};

const char* name_of(TooLittleRoom room) {
  return room == TooLittleRoom::FullDisk ? "FullDisk" : "FileSizeLimit";
}

// Googletest prints parameter values through PrintTo, so failures name the case.
void PrintTo(TooLittleRoom room, std::ostream* out) { *out << name_of(room); }

// What a write that ran out of room left behind.
struct AfterWrite {
  std::string setup_failure;
  std::string error;
  std::string content;
  std::vector<std::string> names;
};

// 64 << 10 is 65536 bytes; the child writes 4 * kRoom, 262144 bytes, which cannot fit.
constexpr std::size_t kRoom = 64 << 10;
const std::string kOldBackup = "{\"history\":[\"lama\"]}";

// Ends the child process with `report` as JSON on `out`.
[[noreturn]] void report_and_exit(int out, const nlohmann::json& report) {
  const std::string text = report.dump();
  // _exit skips atexit handlers and static destructors the child took over from the parent; the
  // result of the one write is not checked.
  [[maybe_unused]] ssize_t written = ::write(out, text.data(), text.size());
  ::_exit(0);
}

[[noreturn]] void setup_failed(int out, const char* step) {
  // errno still holds the failing step's error when the message is built.
  report_and_exit(out, {{"setup", std::string(step) + ": " + std::strerror(errno)}});
}

// Runs in a child process made for it: writes a text larger than the room over a granted backup,
// then reports what is left on `out`.
[[noreturn]] void write_without_room(TooLittleRoom room, const fs::path& folder, int out) {
  if (room == TooLittleRoom::FullDisk) {
    // A private mount namespace, with / made recursively private, keeps the tmpfs mount from
    // reaching the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0) setup_failed(out, "unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      setup_failed(out, "mount /");
    }
    const std::string size = "size=" + std::to_string(kRoom);
    // The tmpfs covers the folder, so the backup has to be written after this mount to live on the
    // small file system.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      setup_failed(out, "mount");
    }
  }
  const fs::path backup = folder / "backup.json";
  write_file(backup, kOldBackup);
  if (room == TooLittleRoom::FileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is set after the old backup is written, on both the soft and the hard value.
    const rlimit limit{kRoom, kRoom};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) setup_failed(out, "setrlimit");
  }
  bridge::Reply reply;
  {
    FileGrants grants;
    WorkQueue work;
    bridge::Dispatcher dispatcher(kEmbeddedOrigin);
    dispatcher.set_authoriser(permissions::Permissions(kEmbeddedOrigin).authoriser());
    register_text_files(dispatcher, grants, work);
    if (!grants.grant(backup, backup.string())) setup_failed(out, "grant");
    reply =
        sorvani::testing::call(dispatcher, "fs.writeTextFile",
                               {{"path", backup.string()}, {"text", std::string(4 * kRoom, 'n')}});
  }
  // What the write answered, what the backup holds afterwards, and every name left in the folder.
  report_and_exit(
      out, {{"error", reply.error}, {"content", read_file(backup)}, {"names", names_in(folder)}});
}

AfterWrite write_in_child(TooLittleRoom room, const fs::path& folder) {
  int pipe[2];
  EXPECT_EQ(::pipe(pipe), 0);
  pid_t child = ::fork();
  // The child never returns from write_without_room, since it ends in _exit.
  if (child == 0) {
    ::close(pipe[0]);
    write_without_room(room, folder, pipe[1]);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  AfterWrite after;
  // A child that was killed or wrote nothing counts as a failed setup.
  if (!WIFEXITED(status) || text.empty()) {
    after.setup_failure = "the child process ended without a report";
    return after;
  }
  const nlohmann::json report = nlohmann::json::parse(text);
  if (report.contains("setup")) {
    // Setup errors are kept apart so the test can tell a broken environment from a wrong result.
    after.setup_failure = report["setup"];
  } else {
    after.error = report["error"];
    after.content = report["content"];
    after.names = report["names"];
  }
  return after;
}

class WriteWithoutRoom : public ::testing::TestWithParam<TooLittleRoom> {};

TEST_P(WriteWithoutRoom, LeavesTheOldFileWholeAndNoTemporaryFile) {
  // FullDisk needs unshare and mount, so it is skipped without root; FileSizeLimit runs for
  // anyone.
  if (GetParam() == TooLittleRoom::FullDisk && ::geteuid() != 0) {
    GTEST_SKIP() << "a full disk is made by mounting a small tmpfs in a private mount namespace, "
                    "which needs root";
  }
  TempDir temp;
  const AfterWrite after = write_in_child(GetParam(), temp.path());
  ASSERT_EQ(after.setup_failure, "");
  const std::string why =
      GetParam() == TooLittleRoom::FullDisk ? "No space left on device" : "File too large";
  EXPECT_EQ(after.error, "failed to write " + (temp.path() / "backup.json").string() + ": " + why);
  // The start of what is there and its size: a partial write leaves a long run of the new text.
  EXPECT_EQ(after.content.substr(0, 64), kOldBackup);
  // The size is the old size exactly, so not even a partial write was left in place.
  EXPECT_EQ(after.content.size(), kOldBackup.size());
  // No temporary file is left in the folder.
  EXPECT_EQ(after.names, std::vector<std::string>{"backup.json"});
}

// Test names come from name_of, giving FullDisk and FileSizeLimit.
INSTANTIATE_TEST_SUITE_P(TextFiles, WriteWithoutRoom,
                         ::testing::Values(TooLittleRoom::FullDisk, TooLittleRoom::FileSizeLimit),
                         [](const auto& info) { return std::string(name_of(info.param)); });

TEST(TextFilesAtShutdown, AWriteStillQueuedWhenTheQueueGoesIsAnsweredAndNotRun) {
  TempDir temp;
  const fs::path backup = temp.path() / "backup.json";
  write_file(backup, "lama");
  FileGrants grants;
  ASSERT_TRUE(grants.grant(backup, backup.string()));
  support::PendingReply written;
  {
    bridge::Dispatcher dispatcher(kEmbeddedOrigin);
    dispatcher.set_authoriser(permissions::Permissions(kEmbeddedOrigin).authoriser());
    WorkQueue work;
    register_text_files(dispatcher, grants, work);
    // The worker stays busy until the write behind it has an answer, or for two seconds.
    work.post([written] { written.wait(std::chrono::seconds(2)); });
    // The write is queued behind the blocked task; the block then ends and the queue is destroyed
    // while the write is still waiting.
    dispatcher.dispatch("fs.writeTextFile", {{"path", backup.string()}, {"text", "baru"}},
                        bridge::Caller{"main", kEmbeddedOrigin}, written.responder());
  }
  ASSERT_TRUE(written.answered());
  // The dropped write was answered with the unanswered text, and the file kept its old content.
  EXPECT_EQ(written.wait().error, bridge::kUnansweredText);
  EXPECT_EQ(read_file(backup), "lama");
}

// A task dropped at shutdown lets go of what it holds; what it holds may call the queue again
// (a responder answering the page), which must find it unlocked and refuse the new task.
TEST(WorkQueueAtShutdown, ADroppedTaskMayPostAsItIsLetGo) {
  std::atomic<bool> ran_late = false;
  support::PendingReply released;
  {
    WorkQueue work;
    // Posts as it goes, then lets the busy worker finish.
    struct PostsWhenLetGo {
      WorkQueue& work;
      std::atomic<bool>& ran_late;
      bridge::Responder release;
      // Runs when the queue drops the task holding this object. The post must be refused, so
      // ran_late stays false, and then the release ends the first task's wait.
      ~PostsWhenLetGo() {
        work.post([&flag = ran_late] { flag = true; });
        release(bridge::Reply::failure("released"));
      }
    };
    // Keeps the worker busy, so the next task is still queued when the queue is destroyed.
    work.post([released] { released.wait(std::chrono::seconds(2)); });
    // The shared_ptr is owned only by the lambda, so dropping the task runs the destructor above.
    work.post([held = std::make_shared<PostsWhenLetGo>(work, ran_late, released.responder())] {});
  }
  EXPECT_TRUE(released.answered());
  EXPECT_FALSE(ran_late);
}

TEST(FileGrantsSet, GrantsFromOtherThreadsAreSeen) {
  TempDir temp;
  FileGrants grants;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Four threads make 50 grants each, 200 in all, at the same time; the files are never created,
    // as with a path picked in a save dialog.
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
      // Each grant is found by the text it was given, after all the threads have joined.
      EXPECT_TRUE(grants.find(path.string())) << path;
    }
  }
}

}  // namespace
}  // namespace sorvani::services
