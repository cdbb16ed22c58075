// How the channel reads a page's call: its strings whole, with their length, and never as text
// that is not UTF-8 (values from a JavaScript context, as the host receives them); its arguments
// parsed on a worker, the command run on the main thread while the calling document stays.
#include "shell/gtk/command_channel.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bridge/bounded_json.hpp"
#include "identity.hpp"
#include "shell/gtk/main_thread.hpp"

namespace sorvani::shell {
namespace {

using namespace std::string_literals;

class ReadPageString : public ::testing::Test {
 protected:
  // The channel's reading of the value of the JavaScript expression `source`.
  std::optional<std::string> read(const std::string& source) {
    // One context for the process, as the host has: the engine's runtime is not torn down.
    static JSCContext* const context = jsc_context_new();
    g_autoptr(JSCValue) value = jsc_context_evaluate(context, source.c_str(), -1);
    return read_page_string(value);
  }
};

TEST_F(ReadPageString, ReadsAStringWholeWithWhatFollowsANul) {
  struct Case {
    std::string source;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"'save_watchlist'", "save_watchlist"},
      {"''", ""},
      {"'save_watchlist\\u0000x'", "save_watchlist\0x"s},
      {"'{\"json\":\"B\"}\\u0000{\"t\":'", "{\"json\":\"B\"}\0{\"t\":"s},
      {"'\\u0000'", "\0"s},
      {"'caf\\u00e9 \\ud83d\\ude00'", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.source), c.bytes) << c.source;
}

TEST_F(ReadPageString, AnythingButAStringIsNoText) {
  for (const char* source : {"1", "null", "undefined", "({})", "['a']", "new String('a')"}) {
    EXPECT_EQ(read(source), std::nullopt) << source;
  }
}

TEST_F(ReadPageString, NoNameOrArgumentsWithANulOrAnUnpairedSurrogatePassForAnotherText) {
  // Each text holds a real call's name or arguments, then a character UTF-8 text cannot carry or a
  // NUL: read as a C string or converted, each would have passed for the real call.
  for (const char* source : {"'save_watchlist\\u0000x'", "'save_watchlist\\ud800'",
                             "'save_watchlist\\udc00x'", "'save_watchlist\\ud800\\ud800'"}) {
    EXPECT_NE(read(source), "save_watchlist") << source;
  }
  for (const char* source :
       {"'{\"json\":\"B\"}\\u0000{\"t\":'", "'{\"json\":\"B\"}\\ud800{\"t\":'",
        "'{\"json\":\"B\\ud800\"}'", "'{\"json\":\"B\\udfff\"}'", "'{\"json\":\"\\u0000\"}'"}) {
    auto args = read(source);
    ASSERT_TRUE(args) << source;
    auto parsed = bridge::parse_command_args("save_watchlist", *args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << source;
    EXPECT_EQ(std::get<std::string>(parsed), "invalid args for command save_watchlist: not JSON");
  }
}

// The main thread as the channel sees it: posted tasks wait until the test runs them.
class RunCall : public ::testing::Test {
 protected:
  RunCall() : dispatcher_(kEmbeddedOrigin) {
    dispatcher_.add_own(
        "own", [this](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
          runs_.push_back(std::this_thread::get_id());
          respond(bridge::Reply::json(args.string("title")));
        });
  }

  std::function<void(std::function<void()>)> post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(task));
      changed_.notify_all();
    };
  }

  // Runs the tasks posted so far here, after waiting for the first.
  void run_posted() {
    std::vector<std::function<void()>> tasks;
    {
      std::unique_lock lock(mutex_);
      ASSERT_TRUE(
          changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !posted_.empty(); }));
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
  }

  void start(const std::string& args, std::function<bool()> document_stays) {
    run_call(
        reading_, post(), dispatcher_,
        PageCall{"own", args, bridge::Caller{"main", kEmbeddedOrigin}},
        [this](bridge::Reply reply) { replies_.push_back(std::move(reply)); },
        std::move(document_stays));
  }

  bridge::Dispatcher dispatcher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::thread::id> runs_;
  std::vector<bridge::Reply> replies_;
  // Stops first: its tasks post to the members above.
  services::WorkQueue reading_;
};

TEST_F(RunCall, ParsesOnTheWorkerAndRunsTheCommandOnTheMainThread) {
  // The worker is held busy: a call's text waits for it, and nothing runs meanwhile.
  std::promise<void> release;
  reading_.post([held = release.get_future().share()] { held.wait(); });
  start(R"({"title":"dari halaman"})", [] { return true; });
  EXPECT_TRUE(runs_.empty());
  {
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(posted_.empty());
  }
  release.set_value();
  run_posted();
  EXPECT_EQ(runs_, std::vector<std::thread::id>{std::this_thread::get_id()});
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].value, "dari halaman");
}

TEST_F(RunCall, ACallWhoseDocumentHasGoneIsNotRun) {
  bool stays = true;
  start(R"({"title":"x"})", [&stays] { return stays; });
  // The document goes while the arguments are read.
  stays = false;
  run_posted();
  EXPECT_TRUE(runs_.empty());
}

// What a reply holds is let go through the main thread, and never leaks when the main thread has
// closed and drops the task instead of running it.
TEST(ReleasedThrough, TheLastOwnerLetsGoThroughThePostedTaskEvenWhenItIsDropped) {
  struct Counted {
    int& gone;
    ~Counted() { ++gone; }
  };
  int gone = 0;
  std::vector<std::function<void()>> queued;
  auto owner =
      released_through([&](std::function<void()> task) { queued.push_back(std::move(task)); },
                       std::make_unique<Counted>(gone));
  owner.reset();
  EXPECT_EQ(gone, 0);
  ASSERT_EQ(queued.size(), 1u);
  queued.front()();
  queued.clear();
  EXPECT_EQ(gone, 1);

  auto dropped = released_through([](std::function<void()>) {}, std::make_unique<Counted>(gone));
  dropped.reset();
  EXPECT_EQ(gone, 2);
}

}  // namespace
}  // namespace sorvani::shell
