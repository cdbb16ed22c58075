#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/process.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/verification_window.hpp"
#include "shell/gtk/web_context.hpp"

namespace sorvani::shell {

namespace {

namespace fs = std::filesystem;

// WebKitWebDriver sets this variable for the browser it starts; automation is allowed then only.
constexpr const char* kAutomationSignal = "WEBKIT_INSPECTOR_SERVER";

// A build run from its build tree: the executable sits beside the build's CMakeCache.txt.
bool is_development_build() {
  std::error_code error;
  return fs::exists(platform::own_executable().parent_path() / "CMakeCache.txt", error);
}

}  // namespace

GtkShell::GtkShell(ShellSettings settings) : settings_(std::move(settings)) {
  automation_ = std::getenv(kAutomationSignal) != nullptr;
  // The interface is dark: the windows, their dialogs (the file choosers) and menus take the dark
  // variant of the desktop's theme.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  const fs::path data = fs::path(settings_.data_directory) / "webview";
  const fs::path cache = fs::path(g_get_user_cache_dir()) / settings_.identifier;
  data_manager_ = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr));
  context_ = new_web_context(data_manager_);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, settings_.asset_scheme.c_str());
  // Only documents of the scheme itself may show or load its addresses: a page of the web, such as
  // a player frame, reaches none of the interface's.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security,
                                                                  settings_.asset_scheme.c_str());
  register_asset_scheme(context_, settings_.asset_scheme, settings_.assets, settings_.local_files);
  if (settings_.local_files)
    media_server_ = std::make_unique<LocalMediaServer>(settings_.local_files);

  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  notifications_ = std::make_unique<Notifications>(
      settings_.product_name,
      is_development_build() ? std::optional<std::string>() : settings_.identifier);
}

GtkShell::~GtkShell() {
  main_thread_->close();
  g_cancellable_cancel(launches_);
  g_object_unref(launches_);
  // Their pages' calls are let go unanswered, before the windows they are modal to.
  while (!choosers_.empty()) close_chooser(choosers_.begin()->first);
  // Taken out first: a window's destruction may still reach back into the shell.
  std::vector<std::unique_ptr<GtkWebWindow>> windows = std::move(windows_);
  windows.clear();
  notifications_.reset();
  g_clear_object(&context_);
  g_clear_object(&data_manager_);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  auto* me = static_cast<GtkShell*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, me->settings_.product_name.c_str());
  webkit_application_info_set_version(info, 0, 4, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* me = static_cast<GtkShell*>(self);
  return me->windows_.empty() ? nullptr : me->windows_.front()->view();
}

void GtkShell::add_page_script(std::string source) { page_scripts_.push_back(std::move(source)); }

WebKitUserContentManager* GtkShell::content_for(const std::string& window_label,
                                                std::shared_ptr<const MainDocument> document) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  open_command_channel(content, CommandChannel{.dispatcher = settings_.dispatcher,
                                               .embedded_origin = settings_.embedded_origin,
                                               .window_label = window_label,
                                               .document = std::move(document),
                                               .page_scripts = page_scripts_,
                                               .driven = automation_,
                                               .post = [main_thread = main_thread_](auto task) {
                                                 main_thread->post(std::move(task));
                                               }});
  return content;
}

int GtkShell::run(std::function<void()> on_ready) {
  // `on_ready` runs inside the loop, so an exit it asks for ends the loop.
  post(std::move(on_ready));
  if (!quitting_) gtk_main();
  // Nothing posted from now on runs: workers may still answer, but their answers are dropped.
  main_thread_->close();
  return exit_code_;
}

void GtkShell::exit(int code) {
  exit_code_ = code;
  quitting_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkShell::post(std::function<void()> task) { main_thread_->post(std::move(task)); }

std::string GtkShell::local_media_origin() const {
  return media_server_ ? media_server_->origin() : std::string();
}

Window& GtkShell::create_window(const WindowSettings& settings) {
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, settings, context_, automation_,
                                                    settings_.icon_pngs, settings_.data_directory));
  return *windows_.back();
}

Window* GtkShell::window(std::string_view label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

void GtkShell::verify_in_browser(const VerificationSettings& settings, VerificationCallback done) {
  open_verification_window(context_, settings, std::move(done));
}

void GtkShell::window_destroyed(GtkWebWindow* window) {
  // Closing the last window ends the application; nothing keeps it alive without one.
  post([this, window] {
    std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
    if (windows_.empty()) exit(exit_code_);
  });
}

bool GtkShell::is_embedded(std::string_view uri) const {
  const std::string& origin = settings_.embedded_origin;
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

void GtkShell::foreign_navigation(const std::string& uri) const {
  if (settings_.foreign_navigation) settings_.foreign_navigation(uri);
}

void GtkShell::new_document(const std::string& window_label) const {
  if (settings_.new_document) settings_.new_document(window_label);
}

GtkWindow* GtkShell::parent_window() const {
  return windows_.empty() ? nullptr : windows_.front()->gtk_window();
}

void GtkShell::notify(const std::string& title, const std::string& body,
                      std::function<void()> on_activate,
                      std::function<void(std::optional<std::string>)> done) {
  notifications_->show(
      title, body,
      [this, on_activate = std::move(on_activate)](std::optional<std::string> token) mutable {
        post([this, on_activate, token = std::move(token)] {
          activation_token_ = token;
          on_activate();
          activation_token_.reset();
        });
      },
      std::move(done));
}

std::unique_ptr<Shell> create_shell(ShellSettings settings) {
  if (!gtk_init_check(nullptr, nullptr)) {
    throw ShellError("no graphical display could be opened");
  }
  return std::make_unique<GtkShell>(std::move(settings));
}

}  // namespace sorvani::shell
