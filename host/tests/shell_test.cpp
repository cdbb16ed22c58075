// The GTK shell's event loop and shutdown, on the display that xvfb-run gives this test.
#include "shell/shell.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "identity.hpp"
#include "shell/gtk/rendering.hpp"
#include "shell/gtk/web_context.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::shell {
namespace {

constexpr const char* kOrigin = sorvani::kEmbeddedOrigin;

class ShellTest : public ::testing::Test {
 protected:
  // Each test gets its own shell: its data lives in a fresh temporary folder, every asset path
  // gets the same page, and each committed document is recorded.
  ShellTest() : dispatcher_(kOrigin) {
    ShellSettings settings;
    settings.product_name = kProductName;
    settings.identifier = kIdentifier;
    settings.data_directory = (dir_.path() / "data").string();
    settings.asset_scheme = kAssetScheme;
    settings.embedded_origin = kEmbeddedOrigin;
    // The path asked for is ignored, so the embedded URL and any query on it load this one page.
    settings.assets = [](std::string_view) {
      // Opened with "?again", the page replaces itself once.
      const std::string page =
          "<!doctype html><title>Sorvani</title>"
          "<script>if (location.search === '?again') location.replace('/');</script>";
      return AssetAnswer{"text/html", {page.begin(), page.end()}};
    };
    // The label is recorded before the hook runs, so a hook that exits can already see this
    // document counted.
    settings.new_document = [this](const std::string& window) {
      new_documents_.push_back(window);
      if (on_new_document_) on_new_document_();
    };
    // shell_ is declared after dispatcher_, so it is destroyed first and this pointer stays valid
    // for the whole life of the shell.
    settings.dispatcher = &dispatcher_;
    shell_ = create_shell(std::move(settings));
  }

  // Runs the loop; a loop that does not end within 20 seconds is ended and fails the test.
  int run(std::function<void()> on_ready) {
    bool timed_out = false;
    // The unary + turns the captureless lambda into the plain function pointer that GLib expects;
    // flag points to timed_out on this stack frame.
    guard_ = g_timeout_add_seconds(
        20,
        +[](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          gtk_main_quit();
          // Returning G_SOURCE_REMOVE lets the source remove itself, so its id is then gone.
          return G_SOURCE_REMOVE;
        },
        &timed_out);
    int code = shell_->run(std::move(on_ready));
    // A source that fired has already removed itself, and removing its id again would make GLib
    // warn.
    if (!timed_out) g_source_remove(guard_);
    EXPECT_FALSE(timed_out) << "the event loop did not end";
    return code;
  }

  static void drain_main_context() {
    // Non-blocking iterations run whatever the default context has pending and stop at the first
    // one that dispatched nothing; the cap of 100 keeps a source that keeps re-arming from
    // spinning forever.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  static WindowSettings window_settings() {
    return WindowSettings{.label = kMainWindow,
                          .title = "Sorvani",
                          .width = 400,
                          .height = 300,
                          .min_width = 200,
                          .min_height = 200,
                          .resizable = true,
                          .centred = true,
                          .url = kEmbeddedUrl,
                          .background = "#090c11",
                          .remembered = false};
  }

  testing::TempDir dir_;
  bridge::Dispatcher dispatcher_;
  // The labels of the windows that committed a new document, in order, and what to do then.
  std::vector<std::string> new_documents_;
  std::function<void()> on_new_document_;
  std::unique_ptr<Shell> shell_;
  // Id of the guard timeout from run(); 0 until run() is called.
  guint guard_ = 0;
};

TEST_F(ShellTest, AnExitAskedOnceTheLoopIsReadyEndsTheLoopWithItsCode) {
  // How a failed start-up hook ends the process.
  EXPECT_EQ(run([this] { shell_->exit(3); }), 3);
}

TEST_F(ShellTest, AnExitAskedBeforeTheLoopKeepsItFromRunning) {
  // An exit asked before run() makes run() return its code without calling on_ready.
  shell_->exit(4);
  bool ready = false;
  EXPECT_EQ(run([&] { ready = true; }), 4);
  EXPECT_FALSE(ready);
}

TEST_F(ShellTest, PostedTasksRunOnTheMainThreadAndNoneAfterTheLoopEnds) {
  const std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<bool> ran_elsewhere = false;
  std::atomic<int> ran = 0;
  // Both counters are atomic because the task may be run by whichever thread the shell picks.
  auto task = [&] {
    if (std::this_thread::get_id() != main_thread) ran_elsewhere = true;
    ++ran;
  };
  EXPECT_EQ(run([&] {
              // Joining the worker before posting the exit queues the worker's task first, so it
              // runs once before the loop ends.
              std::thread([&] { shell_->post(task); }).join();
              shell_->post([this] { shell_->exit(0); });
            }),
            0);
  EXPECT_EQ(ran, 1);

  // A worker answering after the loop ended, before and after the shell is gone.
  std::thread([&] { shell_->post(task); }).join();
  // With the shell still alive, a task posted after the loop ended would run here; the count must
  // stay 1.
  drain_main_context();
  // Dispatching again after the shell is gone checks that nothing it left queued runs the task
  // either.
  shell_.reset();
  drain_main_context();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(ran_elsewhere);
}

TEST_F(ShellTest, AWindowStillOpenAtExitIsDestroyedOnceWithTheShell) {
  // The path of a restart and of the update's exit: the loop ends with the window open.
  EXPECT_EQ(run([this] {
              shell_->create_window(window_settings());
              shell_->post([this] { shell_->exit(0); });
            }),
            0);
  // The window is still there after run() returns, so destroying it is left to the shell's
  // destruction.
  ASSERT_NE(shell_->window("main"), nullptr);
  shell_.reset();
  // Whatever was queued by the destruction runs here, while the test can still see it.
  drain_main_context();
}

TEST_F(ShellTest, AFileChooserStillOpenAtExitIsClosedAndLetsGoOfItsCallUnanswered) {
  auto call = std::make_shared<int>();
  // held only observes; it expires once the last owner of call, the chooser's callback, is
  // released.
  std::weak_ptr<int> held = call;
  bool answered = false;
  EXPECT_EQ(run([&] {
              shell_->create_window(window_settings());
              shell_->choose_file_to_save(
                  "daftar.json", {},
                  [&answered, call = std::move(call)](auto) { answered = true; });
              shell_->post([this] { shell_->exit(0); });
            }),
            0);
  // After the loop ends the callback is still kept, and it is released only with the shell.
  EXPECT_FALSE(held.expired());
  shell_.reset();
  drain_main_context();
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(answered);
}

TEST_F(ShellTest, EveryDocumentAWindowCommitsIsAnnouncedWithItsLabel) {
  WindowSettings settings = window_settings();
  // "?again" makes the page replace itself once, so the window commits two documents: the first
  // load and the replacement.
  settings.url = std::string(kEmbeddedOrigin) + "/?again";
  on_new_document_ = [this] {
    // Exiting on the second commit ends the loop as soon as both announcements are in.
    if (new_documents_.size() == 2) shell_->exit(0);
  };
  EXPECT_EQ(run([this, settings] { shell_->create_window(settings); }), 0);
  EXPECT_EQ(new_documents_, (std::vector<std::string>{kMainWindow, kMainWindow}));
}

TEST(HardwareRendering, NeedsARenderNodeAndNoForcedSoftwareRendering) {
  testing::TempDir with_node;
  // Only which files exist matters to these cases: one folder has card0 and renderD128, the other
  // only card0.
  std::ofstream(with_node.path() / "card0").put('\n');
  std::ofstream(with_node.path() / "renderD128").put('\n');
  testing::TempDir card_only;
  std::ofstream(card_only.path() / "card0").put('\n');
  struct Case {
    std::filesystem::path dri;
    std::string_view force_software;
    bool available;
  };
  const std::filesystem::path missing = with_node.path() / "missing";
  // A render node is needed, and LIBGL_ALWAYS_SOFTWARE "1" turns rendering off while "0" or an
  // empty value does not; a missing folder counts as no node.
  for (const Case& c : {Case{with_node.path(), "", true}, Case{with_node.path(), "0", true},
                        Case{with_node.path(), "1", false}, Case{card_only.path(), "", false},
                        Case{missing, "", false}}) {
    EXPECT_EQ(hardware_rendering_available(c.dri, c.force_software), c.available)
        << c.dri << " with LIBGL_ALWAYS_SOFTWARE '" << c.force_software << "'";
  }
}

TEST(WebContext, KeepsTheDocumentBrowsersModerateCache) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  // The context must use exactly the data manager passed in, as well as the document-browser cache
  // model.
  WebKitWebContext* context = new_web_context(data);
  EXPECT_EQ(webkit_web_context_get_cache_model(context), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  EXPECT_EQ(webkit_web_context_get_website_data_manager(context), data);
  g_object_unref(context);
  g_object_unref(data);
}

}  // namespace
}  // namespace sorvani::shell
