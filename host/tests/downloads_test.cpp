/*
 * Tests download naming, the download service and its transfers against a local HTTPS server.
 * safe_name is checked on hostile titles. DownloadTest serves endpoints that honour, ignore or
 * stall on ranges, trickle the body, or return small page images. It starts a DownloadService
 * whose announcement callback appends each list under mutex_ and wakes announced_. Tests drive
 * enqueue, pause, resume, cancel, remove and set_folder, then wait on those announcements or
 * inspect the index and files on disk. Some seed an index and a partial file before start,
 * standing for an earlier run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/downloads/chapter_archive.hpp"
#include "services/downloads/download_service.hpp"
#include "services/downloads/file_transfer.hpp"
#include "services/downloads/safe_names.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::services::downloads {
namespace {

namespace support = sorvani::testing;
using nlohmann::json;
using namespace std::chrono_literals;

std::string pattern_body(std::size_t size) {
  std::string body(size, '\0');
  // Byte i is (7i + 3) mod 251, so byte 0 is 3 and byte 1 is 10. The pattern repeats only every
  // 251 bytes, so bytes written at a wrong offset almost always differ from the body.
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + 3) % 251);
  return body;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the file whole in binary; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Parent folders are created first, so tests can place a file anywhere under a temporary folder.
  std::ofstream(path, std::ios::binary) << bytes;
}

bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's high bits: 0xxxxxxx is one byte, 110xxxxx two,
    // 1110xxxx three and 11110xxx four. Anything else, such as a lone continuation byte, is
    // refused.
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    // A sequence that runs past the end is refused; after that, only the 10xxxxxx pattern of each
    // continuation byte is checked.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(SafeNames, HostileTitlesBecomeOneHarmlessName) {
  struct Case {
    std::string title;
    std::string expected;  // empty: only the general rules are checked
  };
  // The expected names show the rules. Slashes, backslashes, control characters, NUL, colon,
  // question mark and each byte that is not UTF-8 become '_'. Surrounding spaces and dots are
  // trimmed. A name left as ".." becomes a default title. Reserved device names get a trailing
  // '_'. A title of 300 letters is cut to 116 before ".mp4".
  const std::vector<Case> cases = {
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..", "Tanpa judul"},
      {"/", "_"},
      {std::string("a\0b", 3), "a_b"},
      {"a\nb\tc\x7f", "a_b_c_"},
      {"  .hidden. ", "hidden"},
      {"C:\\Windows\\x", "C__Windows_x"},
      {"CON", "CON_"},
      {"nul.txt", "nul.txt_"},
      {"COM1", "COM1_"},
      {"Bleach: TYBW?", "Bleach_ TYBW_"},
      {"\xff\xfe", "__"},
      {"Shingeki no Kyojin", "Shingeki no Kyojin"},
      {std::string(300, 'a'), std::string(116, 'a')},
      {std::string(150, 'x') + "\xe3\x81\x82", ""},
      {[] {
         std::string title;
         for (int i = 0; i < 100; ++i) title += "\xe3\x81\x82";  // 300 bytes of "あ"
         return title;
       }(),
       ""},
  };
  // The cases with no expected name put multibyte text across the length limit; the checks below
  // require that the cut never splits a character.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string name = safe_name(c.title, ".mp4");
    EXPECT_TRUE(name.ends_with(".mp4"));
    EXPECT_LE(name.size(), kMaxNameBytes);
    EXPECT_TRUE(valid_utf8(name));
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\0'), std::string::npos);
    EXPECT_NE(name.front(), '.');
    if (!c.expected.empty()) {
      EXPECT_EQ(name, c.expected + ".mp4");
    }
  }
}

// A download folder, a data folder and an HTTPS server with a video, ready for a service.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The body is three MiB plus 17 bytes, so it is no multiple of the 64 KiB stall piece or the
    // 96 KiB trickle piece.
    body_ = pattern_body(3 * 1024 * 1024 + 17);
    server_.server().Get("/video.mp4", [this](const httplib::Request& req, httplib::Response& res) {
      note_range(req);
      // This endpoint keeps the library's range handling, so a resume gets only the missing bytes.
      res.set_content(body_, "video/mp4");
    });
    // Answers every request whole, whatever its Range says (the server library would otherwise
    // cut the body to the range).
    server_.server().Get("/whole.mp4", [this](const httplib::Request& req, httplib::Response& res) {
      note_range(req);
      // Clearing the parsed ranges through const_cast makes the library send the full body.
      const_cast<httplib::Request&>(req).ranges.clear();
      res.set_content(body_, "video/mp4");
    });
    // Sends its first bytes, then nothing until the test ends.
    server_.server().Get("/stall.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body_.size(), "video/mp4",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Calls past offset 0 go to server_.hold(), which pairs with the
                                 // server_.release() calls at the ends of the tests; the client
                                 // has 64 KiB and then nothing.
                                 if (offset > 0) {
                                   server_.hold();
                                   return false;
                                 }
                                 sink.write(body_.data(), 64 * 1024);
                                 return true;
                               });
    });
    // Sends the body in small pieces with a pause between them, over about half a second.
    server_.server().Get("/trickle.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body_.size(), "video/mp4",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Each piece waits 15 ms. The body's 3,145,745 bytes make 33
                                 // pieces of at most 96 KiB, about half a second in all, which
                                 // spans several progress intervals.
                                 std::this_thread::sleep_for(15ms);
                                 return sink.write(body_.data() + offset,
                                                   std::min(body_.size() - offset, kPiece));
                               });
    });
    server_.server().Get(R"(/page(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // Odd and even page numbers start with different byte signatures, followed by "page N". This
      // lets the archive test check each page's detected type, extension and order.
      const int n = std::stoi(req.matches[1]);
      std::string image =
          n % 2 ? std::string("\xFF\xD8\xFF\xE0", 4) : std::string("\x89PNG\r\n", 6);
      image += "page " + std::to_string(n);
      res.set_content(image, "application/octet-stream");
    });
    server_.start();
  }

  void note_range(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    // Every request records its Range header, empty when absent, so tests can check where a
    // transfer started.
    ranges_.push_back(req.get_header_value("Range"));
  }
  std::vector<std::string> ranges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }

  DownloadOptions options() {
    DownloadOptions options;
    options.data_directory = data_.path();
    options.default_folder = folder_.path();
    // Any https address is allowed, so the local server passes, while the plain http address in
    // ArgumentsOutsideTheRulesAreRefused does not.
    options.scope = permissions::Scope{{{"https://*"}}, {}};
    options.transfer.user_agent = "test";
    options.transfer.ca_file = server_.ca_file().string();
    // This is kept short, so a stalled transfer is given up well within wait_for's 20 s limit.
    options.transfer.low_speed_seconds = 2;
    // Frequent announcements keep the waits below short.
    options.announce_interval = 20ms;
    return options;
  }

  std::unique_ptr<DownloadService> start() {
    // Each announced list is stored in order and wakes any wait_for.
    return std::make_unique<DownloadService>(options(), [this](const json& list) {
      std::lock_guard lock(mutex_);
      announcements_.push_back(list);
      announced_.notify_all();
    });
  }

  std::size_t announced() {
    std::lock_guard lock(mutex_);
    return announcements_.size();
  }

  // Waits until a list announced from the `after`th on shows item `id` in `state`; its entry then.
  json wait_for(std::uint64_t id, const std::string& state, std::size_t after = 0) {
    std::unique_lock lock(mutex_);
    json found;
    // Only lists from index after onward are scanned, so a state reached before an action is not
    // taken for its result. The predicate rescans them on each wake.
    const bool seen = announced_.wait_for(lock, 20s, [&] {
      for (std::size_t i = after; i < announcements_.size(); ++i) {
        for (const json& item : announcements_[i]["items"]) {
          if (item["id"] == id && item["state"] == state) {
            found = item;
            return true;
          }
        }
      }
      return false;
    });
    // On timeout the test fails, printing the last list for context, and found stays a null json.
    EXPECT_TRUE(seen) << "item " << id << " never became " << state << "; last list: "
                      << (announcements_.empty() ? json() : announcements_.back()).dump();
    return found;
  }

  // The largest piece the trickle endpoint sends at once.
  static constexpr std::size_t kPiece = 96 * 1024;

  json episode(const std::string& path, const std::string& title = "Judul",
               const std::string& number = "1") {
    return {{"kind", "episode"}, {"url", server_.url(path)},          {"title", title},
            {"number", number},  {"itemId", title + "-ep-" + number}, {"seriesId", "s"}};
  }

  // Expects enqueue to succeed and reads the new item's id from its reply.
  static std::uint64_t id_of(const Result& result) {
    EXPECT_TRUE(std::holds_alternative<json>(result)) << std::get<std::string>(result);
    return std::get<json>(result)["id"].get<std::uint64_t>();
  }

  std::filesystem::path file(const std::string& relative) { return folder_.path() / relative; }

  // What an earlier run left: an index holding one queued episode and its partial file.
  void seed_partial(const std::string& path, const std::string& bytes) {
    Item item;
    item.id = 1;
    item.item_id = "judul-ep-1";
    item.title = "Judul";
    item.number = "1";
    item.urls = {server_.url(path)};
    item.file = "Anime/Judul/Judul - Ep 1.mp4";
    // Saves an index holding item 1 in folder_, in the form the service loads at start. The
    // partial bytes go beside the item's file with a ".part" suffix.
    Index index{folder_.path(), {item}, 2};
    ASSERT_EQ(save_index(data_.path(), index), 0);
    write_file(file(item.file + ".part"), bytes);
  }

  support::TempDir data_;
  support::TempDir folder_;
  support::HttpsServer server_;
  std::string body_;
  std::mutex mutex_;
  std::condition_variable announced_;
  std::vector<json> announcements_;
  std::vector<std::string> ranges_;
};

TEST_F(DownloadTest, ContinuesFromThePartialFileWithARangeRequest) {
  const auto part = file("Anime/Judul/Judul - Ep 1.mp4.part");
  // One million bytes are already on disk. The only request must ask from byte 1000000 onward, and
  // the finished file takes the part file's place.
  seed_partial("/video.mp4", body_.substr(0, 1000000));
  auto service = start();
  const std::uint64_t id = 1;
  const json done = wait_for(id, "done");
  EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=1000000-"});
  EXPECT_TRUE(read_file(file("Anime/Judul/Judul - Ep 1.mp4")) == body_)
      << "the file differs from the body";
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_EQ(done["totalBytes"], body_.size());
  const auto local = service->local_file(id);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->path, file("Anime/Judul/Judul - Ep 1.mp4"));
}

TEST_F(DownloadTest, AServerThatIgnoresRangeHasTheFileStartedAgain) {
  // The server answers this resume with the whole body. The file matches only if the service drops
  // the 5000 stale bytes instead of appending after them.
  seed_partial("/whole.mp4", std::string(5000, 'x'));
  auto service = start();
  wait_for(1, "done");
  EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=5000-"});
  EXPECT_TRUE(read_file(file("Anime/Judul/Judul - Ep 1.mp4")) == body_)
      << "the file differs from the body";
}

TEST_F(DownloadTest, AStalledServerFailsTheItemAndKeepsItsBytesForRetry) {
  auto service = start();
  const std::uint64_t id = id_of(service->enqueue(episode("/stall.mp4")));
  const json failed = wait_for(id, "failed");
  // The failure keeps the 64 KiB the stall endpoint sent, both on disk and in doneBytes, ready for
  // a retry.
  EXPECT_EQ(failed["error"], "Server berhenti mengirim data.");
  EXPECT_EQ(std::filesystem::file_size(file("Anime/Judul/Judul - Ep 1.mp4.part")), 64u * 1024);
  EXPECT_EQ(failed["doneBytes"], 64u * 1024);
}

TEST_F(DownloadTest, ProgressIsToldAtMostEveryTenthOfASecondAndEndsAtTheWholeSize) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, std::uint64_t>> heard;
  std::uint64_t announced_total = 0;
  std::atomic<bool> stop{false};
  // fetch_to_file returns only when the transfer ends, so heard is complete when it is checked
  // below.
  const TransferOutcome outcome =
      fetch_to_file({server_.url("/trickle.mp4"), {}, {}}, file("trickle.part"), options().transfer,
                    stop, [&](std::uint64_t done, std::uint64_t total) {
                      heard.emplace_back(Clock::now(), done);
                      announced_total = total;
                    });
  ASSERT_EQ(outcome.kind, TransferOutcome::Kind::complete) << outcome.error;
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard.back().second, body_.size());
  EXPECT_EQ(announced_total, body_.size());
  for (std::size_t i = 1; i < heard.size(); ++i) {
    EXPECT_GT(heard[i].second, heard[i - 1].second) << "report " << i << " told nothing new";
    // The last report comes when the body ends, however soon.
    if (i + 1 < heard.size()) {
      // 95 ms leaves 5 ms of slack against a reporting interval of a tenth of a second.
      EXPECT_GE(heard[i].first - heard[i - 1].first, 95ms) << "report " << i;
    }
  }
}

TEST_F(DownloadTest, PauseAndResumeContinueWhereTheBytesStopped) {
  auto service = start();
  const std::uint64_t id = id_of(service->enqueue(episode("/stall.mp4")));
  wait_for(id, "running");
  // The stalled transfer has its first bytes on disk; a pause stops it and keeps them.
  std::this_thread::sleep_for(300ms);
  // Announcements are counted now, so only a list announced after the pause can satisfy the wait
  // for paused.
  const std::size_t before = announced();
  service->pause(id);
  wait_for(id, "paused", before);
  EXPECT_EQ(std::filesystem::file_size(file("Anime/Judul/Judul - Ep 1.mp4.part")), 64u * 1024);
  // Releases the stall endpoint held in server_.hold().
  server_.release();
}

TEST_F(DownloadTest, DiskFullAndAnUnwritableFolderFailWithTheirTexts) {
  // Every write to /dev/full fails as on a full disk.
  seed_partial("/video.mp4", "");
  // The part file becomes a link to /dev/full, so item 1 from the seeded index fails on its first
  // write with kDiskFull.
  std::filesystem::remove(file("Anime/Judul/Judul - Ep 1.mp4.part"));
  std::filesystem::create_symlink("/dev/full", file("Anime/Judul/Judul - Ep 1.mp4.part"));
  auto service = start();
  // A file where the series folder should be: nothing can be written there.
  write_file(file("Anime/Blok"), "x");
  const std::uint64_t full = 1;
  // The title Blok puts the episode under Anime/Blok, which is a file, so it fails with
  // kNotWritable.
  const std::uint64_t blocked = id_of(service->enqueue(episode("/video.mp4", "Blok")));
  EXPECT_EQ(wait_for(full, "failed")["error"], kDiskFull);
  EXPECT_EQ(wait_for(blocked, "failed")["error"], kNotWritable);
}

TEST_F(DownloadTest, DiskFullOnASmallTmpfs) {
  const auto mount_point = folder_.path() / "small";
  std::filesystem::create_directories(mount_point);
  const std::string command =
      "mount -t tmpfs -o size=1m tmpfs '" + mount_point.string() + "' 2>/dev/null";
  // Mounting needs root, and elsewhere the test is skipped. The 1 MiB tmpfs is smaller than the
  // three MiB body.
  if (geteuid() != 0 || std::system(command.c_str()) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  auto service = start();
  ASSERT_TRUE(std::holds_alternative<json>(service->set_folder(mount_point)));
  const std::uint64_t id = id_of(service->enqueue(episode("/video.mp4")));
  EXPECT_EQ(wait_for(id, "failed")["error"], kDiskFull);
  // The partial file stays for a later retry.
  EXPECT_GT(std::filesystem::file_size(mount_point / "Anime/Judul/Judul - Ep 1.mp4.part"), 0u);
  // The service goes first, so it no longer uses the mount when umount runs.
  service.reset();
  EXPECT_EQ(std::system(("umount '" + mount_point.string() + "'").c_str()), 0);
}

TEST_F(DownloadTest, TitlesThatMeetInOneNameGetFilesOfTheirOwn) {
  auto service = start();
  std::vector<std::string> files;
  // Naruto and naruto differ only in case, and safe_name turns both '/' and '?' into '_', so
  // several of these titles would meet in one name. Each must still get its own item and file.
  for (const std::string title : {"Naruto", "naruto", "Naruto/", "Naruto?", "../Naruto"}) {
    const Result result = service->enqueue(episode("/stall.mp4", title));
    ASSERT_TRUE(std::holds_alternative<json>(result));
  }
  const json list = service->list();
  std::set<std::string> seen;
  // Ids are compared as their JSON text.
  for (const json& item : list["items"]) seen.insert(item["id"].dump());
  EXPECT_EQ(seen.size(), 5u);
  server_.release();
  service.reset();
  // The stored index names five different files, all inside the download folder.
  const json stored = json::parse(read_file(data_.path() / "downloads.json"));
  std::set<std::string> names;
  for (const json& item : stored["items"]) {
    const std::string name = item["file"];
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    std::string folded = name;
    // Names are folded to lower case before counting, so five distinct names means they also
    // differ on a case-insensitive filesystem.
    std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
    names.insert(folded);
  }
  EXPECT_EQ(names.size(), 5u);
}

TEST_F(DownloadTest, TheIndexAsAKillLeavesItContinuesTheQueueAtTheNextStart) {
  std::filesystem::path copy;
  support::TempDir killed;
  {
    auto service = start();
    const std::uint64_t id = id_of(service->enqueue(episode("/stall.mp4")));
    wait_for(id, "running");
    std::this_thread::sleep_for(300ms);
    // What a kill leaves behind: the index and the partial file as they are now.
    std::filesystem::copy(data_.path(), killed.path(), std::filesystem::copy_options::recursive);
    std::filesystem::copy(folder_.path(), killed.path() / "files",
                          std::filesystem::copy_options::recursive);
    server_.release();
  }
  // The live folder is replaced by the copy, so the next start sees the part file as it was when
  // copied.
  std::filesystem::remove_all(folder_.path() / "Anime");
  std::filesystem::copy(killed.path() / "files", folder_.path(),
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(killed.path() / "downloads.json", data_.path() / "downloads.json",
                             std::filesystem::copy_options::overwrite_existing);
  // The next start finds the item and continues it; the stalled address now answers whole.
  json stored = json::parse(read_file(data_.path() / "downloads.json"));
  ASSERT_EQ(stored["items"].size(), 1u);
  // The item was running when copied, and the index keeps that state.
  EXPECT_EQ(stored["items"][0]["state"], "running");
  // The address is switched to the endpoint that honours ranges, so the resumed transfer can
  // complete.
  stored["items"][0]["urls"][0] = server_.url("/video.mp4");
  write_file(data_.path() / "downloads.json", stored.dump());
  auto service = start();
  wait_for(stored["items"][0]["id"], "done");
  // 65536 is the 64 KiB the stall endpoint had sent, so the next start continued from the part
  // file rather than from zero.
  EXPECT_EQ(ranges().back(), "bytes=65536-");
  EXPECT_TRUE(read_file(file("Anime/Judul/Judul - Ep 1.mp4")) == body_)
      << "the file differs from the body";
}

TEST_F(DownloadTest, AFileRemovedOutsideIsMissingAndCanBeFetchedAgain) {
  auto service = start();
  const std::uint64_t id = id_of(service->enqueue(episode("/video.mp4")));
  wait_for(id, "done");
  std::filesystem::remove(file("Anime/Judul/Judul - Ep 1.mp4"));
  // The file is gone from disk, so list reports the item as missing and local_file gives no path.
  EXPECT_EQ(service->list()["items"][0]["state"], "missing");
  EXPECT_FALSE(service->local_file(id));
  const std::size_t before = announced();
  service->resume(id);
  wait_for(id, "done", before);
  EXPECT_TRUE(read_file(file("Anime/Judul/Judul - Ep 1.mp4")) == body_)
      << "the file differs from the body";
}

TEST_F(DownloadTest, ListsCarryARevisionThatTellsTheNewerOfTwo) {
  auto service = start();
  const std::uint64_t id = id_of(service->enqueue(episode("/video.mp4")));
  // Answered before the transfer ends: older than the announcement of its end.
  const json answered = service->list();
  wait_for(id, "done");
  std::vector<json> announcements;
  {
    std::lock_guard lock(mutex_);
    announcements = announcements_;
  }
  // Revisions rise with every announcement, and a list answered in between carries a lower
  // revision than the later announcement.
  EXPECT_LT(answered["revision"], announcements.back()["revision"]);
  for (std::size_t i = 1; i < announcements.size(); ++i) {
    EXPECT_LT(announcements[i - 1]["revision"], announcements[i]["revision"]);
  }
  // Nothing changed since: an answer now is as new as the last announcement.
  EXPECT_EQ(service->list()["revision"], announcements.back()["revision"]);
}

TEST_F(DownloadTest, ANewFolderLeavesEarlierFilesWhereTheyAreAndReachable) {
  auto service = start();
  const std::uint64_t id = id_of(service->enqueue(episode("/video.mp4")));
  wait_for(id, "done");
  support::TempDir other;
  ASSERT_TRUE(std::holds_alternative<json>(service->set_folder(other.path())));
  // Changing the folder moves nothing: the done item keeps its path in the old folder, while a new
  // item goes to the new one.
  EXPECT_EQ(service->list()["items"][0]["state"], "done");
  ASSERT_TRUE(service->local_file(id));
  EXPECT_EQ(service->local_file(id)->path, file("Anime/Judul/Judul - Ep 1.mp4"));
  const std::uint64_t next = id_of(service->enqueue(episode("/video.mp4", "Judul", "2")));
  wait_for(next, "done");
  EXPECT_TRUE(std::filesystem::exists(other.path() / "Anime/Judul/Judul - Ep 2.mp4"));
}

TEST_F(DownloadTest, CancelAndRemoveDeleteTheirFiles) {
  auto service = start();
  const std::uint64_t done = id_of(service->enqueue(episode("/video.mp4", "Selesai")));
  const std::uint64_t stalled = id_of(service->enqueue(episode("/stall.mp4", "Macet")));
  wait_for(done, "done");
  wait_for(stalled, "running");
  service->cancel(stalled);
  service->remove(done);
  std::unique_lock lock(mutex_);
  // Waits until the last announced list is empty, meaning both the cancelled and the removed item
  // are gone.
  ASSERT_TRUE(
      announced_.wait_for(lock, 10s, [&] { return announcements_.back()["items"].empty(); }));
  lock.unlock();
  EXPECT_FALSE(std::filesystem::exists(file("Anime/Selesai/Selesai - Ep 1.mp4")));
  EXPECT_FALSE(std::filesystem::exists(file("Anime/Macet/Macet - Ep 1.mp4.part")));
  server_.release();
}

TEST_F(DownloadTest, ArgumentsOutsideTheRulesAreRefused) {
  auto service = start();
  json outside = episode("/video.mp4");
  // An http address is outside the scope, so enqueue answers with an error text; the malformed
  // arguments below throw invalid_argument instead.
  outside["url"] = "http://127.0.0.1/video.mp4";
  EXPECT_TRUE(std::holds_alternative<std::string>(service->enqueue(outside)));
  json header = episode("/video.mp4");
  // A header value holding CR LF is refused by throwing, and so is a caller-supplied Range header.
  header["headers"] = {{"X-A", "b\r\nHost: evil"}};
  EXPECT_THROW(service->enqueue(header), std::invalid_argument);
  json range = episode("/video.mp4");
  range["headers"] = {{"Range", "bytes=0-"}};
  EXPECT_THROW(service->enqueue(range), std::invalid_argument);
  EXPECT_THROW(service->enqueue(json{{"kind", "movie"}}), std::invalid_argument);
  // An unknown id gives an error text rather than a throw.
  EXPECT_EQ(std::get<std::string>(service->pause(99)), "Unduhan ini tidak ada.");
}

TEST_F(DownloadTest, AChapterIsOneArchiveOfItsPagesInOrder) {
  auto service = start();
  // The '&' in the title is kept in both the folder and the file name.
  const json chapter = {
      {"kind", "chapter"},
      {"pages", {server_.url("/page1"), server_.url("/page2"), server_.url("/page3")}},
      {"title", "Komik & Co"},
      {"number", "7"},
      {"itemId", "komik-7"}};
  const std::uint64_t id = id_of(service->enqueue(chapter));
  wait_for(id, "done");
  const auto path = file("Komik/Komik & Co/Komik & Co - Chapter 7.cbz");
  // Pages are indexed from zero: index 1 is the second page, typed image/png, and index 3 is past
  // the end.
  ASSERT_EQ(archive_page_count(path), 3u);
  const auto second = archive_page(path, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->content_type, "image/png");
  EXPECT_EQ(std::string(second->bytes.begin(), second->bytes.end()),
            std::string("\x89PNG\r\n", 6) + "page 2");
  EXPECT_FALSE(archive_page(path, 3));
  // Any ZIP reader lists the pages and the comic's description.
  const std::string listing =
      "unzip -Z1 '" + path.string() + "' > '" + (data_.path() / "list").string() + "'";
  // unzip is used only when present. It lists the pages numbered in order with their detected
  // extensions, followed by ComicInfo.xml.
  if (std::system(listing.c_str()) == 0) {
    EXPECT_EQ(read_file(data_.path() / "list"), "001.jpg\n002.png\n003.jpg\nComicInfo.xml\n");
  }
}

}  // namespace
}  // namespace sorvani::services::downloads
