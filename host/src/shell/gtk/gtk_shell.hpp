#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/local_media_server.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/window.hpp"
#include "shell/shell.hpp"

namespace sorvani::shell {

// The shell on GTK and WebKitGTK: its windows (window.cpp), its file choosers (dialogs.cpp) and
// its launches of the desktop's default handler (opener.cpp).
class GtkShell final : public Shell, public WindowOwner {
 public:
  explicit GtkShell(ShellSettings settings);
  ~GtkShell() override;

  void add_page_script(std::string source) override;
  int run(std::function<void()> on_ready) override;
  void exit(int code) override;
  void post(std::function<void()> task) override;
  Window& create_window(const WindowSettings& settings) override;
  std::string local_media_origin() const override;
  Window* window(std::string_view label) override;
  void verify_in_browser(const VerificationSettings& settings, VerificationCallback done) override;
  void choose_file_to_open(const std::vector<FileFilter>& filters, PathCallback done) override;
  void choose_folder(const std::string& current, PathCallback done) override;
  void choose_file_to_save(const std::optional<std::string>& default_name,
                           const std::vector<FileFilter>& filters, PathCallback done) override;
  std::optional<std::string> open_with_default_handler(const std::string& target) override;
  void open_with_default_handler_async(
      const std::string& target, std::function<void(std::optional<std::string>)> done) override;
  void notify(const std::string& title, const std::string& body, std::function<void()> on_activate,
              std::function<void(std::optional<std::string>)> done) override;

  void window_destroyed(GtkWebWindow* window) override;
  bool is_embedded(std::string_view uri) const override;
  WebKitUserContentManager* content_for(const std::string& window_label,
                                        std::shared_ptr<const MainDocument> document) override;
  void foreign_navigation(const std::string& uri) const override;
  void new_document(const std::string& window_label) const override;
  const std::optional<std::string>& activation_token() const override { return activation_token_; }
  GtkWindow* parent_window() const;

 private:
  // Shows a file chooser and answers `done` with what it picked; a chooser still open when the
  // shell goes is destroyed with it, and `done` let go unanswered.
  void run_chooser(GtkFileChooserNative* dialog, PathCallback done);
  static void on_chooser_response(GtkNativeDialog* native, gint response, gpointer data);
  void close_chooser(GtkFileChooserNative* dialog);

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  ShellSettings settings_;
  std::shared_ptr<MainThread> main_thread_ = std::make_shared<MainThread>();
  bool automation_ = false;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::vector<std::string> page_scripts_;
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<LocalMediaServer> media_server_;
  int exit_code_ = 0;
  bool quitting_ = false;
  std::optional<std::string> activation_token_;
  // The file choosers on the screen, each with its response handler.
  std::map<GtkFileChooserNative*, gulong> choosers_;
  // Cancelled when the shell goes: the launches of the default handler still starting.
  GCancellable* launches_ = g_cancellable_new();
};

}  // namespace sorvani::shell
