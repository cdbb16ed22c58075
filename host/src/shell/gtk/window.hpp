#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/command_channel.hpp"
#include "shell/shell.hpp"
#include "shell/window_state.hpp"

namespace sorvani::shell {

class GtkWebWindow;

// What a window asks of the shell that owns it.
class WindowOwner {
 public:
  // Whether `uri` is an address of the embedded interface.
  virtual bool is_embedded(std::string_view uri) const = 0;
  // A new window's content manager: the command channel, which runs the page scripts, for the
  // window whose main frame `document` follows.
  virtual WebKitUserContentManager* content_for(const std::string& window_label,
                                                std::shared_ptr<const MainDocument> document) = 0;
  // The main frame was asked to go to an address that is not the interface's.
  virtual void foreign_navigation(const std::string& uri) const = 0;
  // The window's main frame committed a new document.
  virtual void new_document(const std::string& window_label) const = 0;
  // The window was closed on the screen.
  virtual void window_destroyed(GtkWebWindow* window) = 0;
  // The desktop's token for the activation now running, which lets a window presented by it take
  // the focus.
  virtual const std::optional<std::string>& activation_token() const = 0;

 protected:
  ~WindowOwner() = default;
};

// A top-level window of the shell and the web view it holds, which shows the embedded interface
// and nothing else.
class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(WindowOwner& shell, const WindowSettings& settings, WebKitWebContext* context,
               bool automation, const std::vector<std::span<const unsigned char>>& icon_pngs,
               const std::filesystem::path& data_directory);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  void present() override;
  void emit(std::string_view event, const nlohmann::json& payload) override;

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }

 private:
  void set_icon(const std::vector<std::span<const unsigned char>>& pngs);
  void paint_background(const GdkRGBA& colour);
  void place(const WindowSettings& settings);
  void step_history(int step);
  void save_state_later();
  void save_state_now();

  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer);

  WindowOwner& shell_;
  std::string label_;
  std::string url_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool shows_interface_ = false;
  std::shared_ptr<MainDocument> document_ = std::make_shared<MainDocument>();
  // The remembered window's file and its state as it stands; the timer of a write to come.
  std::unique_ptr<WindowStateFile> state_file_;
  WindowState state_;
  bool fullscreen_ = false;
  guint save_timer_ = 0;
  // Cancelled when the window goes: the scripts it runs in its view.
  GCancellable* scripts_ = g_cancellable_new();
};

}  // namespace sorvani::shell
