#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/rendering.hpp"
#include "shell/shell.hpp"
#include "shell/window_state.hpp"

namespace sorvani::shell {

namespace {

namespace fs = std::filesystem;

// WebKitWebDriver sets this variable for the browser it starts; automation is allowed then only.
constexpr const char* kAutomationSignal = "WEBKIT_INSPECTOR_SERVER";

// How long a window's place rests before it is written down: a drag or a resize writes once.
constexpr guint kStateSaveDelayMs = 500;

// The mouse's back and forward buttons.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

fs::path executable_path() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

// A build run from its build tree: the executable sits beside the build's CMakeCache.txt.
bool is_development_build() {
  fs::path exe = executable_path();
  std::error_code error;
  return !exe.empty() && fs::exists(exe.parent_path() / "CMakeCache.txt", error);
}

// The work areas of the monitors there are now, the primary one first.
std::vector<Rect> work_areas() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  std::vector<Rect> areas;
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    const Rect rect{area.x, area.y, area.width, area.height};
    areas.insert(monitor == primary ? areas.begin() : areas.end(), rect);
  }
  return areas;
}

// The history step a key asks for: Alt+← and Alt+→, and the keyboard's own back and forward
// keys; 0 for any other key.
int history_step(const GdkEventKey& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  switch (key.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return modifiers == GDK_MOD1_MASK ? -1 : 0;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return modifiers == GDK_MOD1_MASK ? 1 : 0;
    case GDK_KEY_Back:
      return modifiers == 0 ? -1 : 0;
    case GDK_KEY_Forward:
      return modifiers == 0 ? 1 : 0;
    default:
      return 0;
  }
}

GdkPixbuf* pixbuf_from_png(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GdkPixbuf* pixbuf = nullptr;
  if (loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  }
  if (loader) g_object_unref(loader);
  return pixbuf;
}

class GtkWebWindow;

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellSettings settings);
  ~GtkShell() override;

  void add_page_script(std::string source) override;
  int run(std::function<void()> on_ready) override;
  void exit(int code) override;
  void post(std::function<void()> task) override;
  Window& create_window(const WindowSettings& settings) override;
  Window* window(std::string_view label) override;
  void choose_file_to_open(const std::vector<FileFilter>& filters, PathCallback done) override;
  void choose_file_to_save(const std::optional<std::string>& default_name,
                           const std::vector<FileFilter>& filters, PathCallback done) override;
  std::optional<std::string> open_with_default_handler(const std::string& target) override;
  void open_with_default_handler_async(
      const std::string& target, std::function<void(std::optional<std::string>)> done) override;
  void notify(const std::string& title, const std::string& body, std::function<void()> on_activate,
              std::function<void(std::optional<std::string>)> done) override;

  void window_destroyed(GtkWebWindow* window);
  bool is_embedded(std::string_view uri) const;
  // A new window's content manager: the command channel, which runs the page scripts, for the
  // window whose main frame `document` follows.
  WebKitUserContentManager* content_for(const std::string& window_label,
                                        std::shared_ptr<const MainDocument> document);
  void foreign_navigation(const std::string& uri) const;
  void new_document(const std::string& window_label) const;
  GtkWindow* parent_window() const;
  // The desktop's token for the activation now running, which lets a window presented by it take
  // the focus.
  const std::optional<std::string>& activation_token() const { return activation_token_; }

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
  int exit_code_ = 0;
  bool quitting_ = false;
  std::optional<std::string> activation_token_;
  // The file choosers on the screen, each with its response handler.
  std::map<GtkFileChooserNative*, gulong> choosers_;
  // Cancelled when the shell goes: the launches of the default handler still starting.
  GCancellable* launches_ = g_cancellable_new();
};

class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(GtkShell& shell, const WindowSettings& settings, WebKitWebContext* context,
               bool automation, const std::vector<std::span<const unsigned char>>& icon_pngs,
               const fs::path& data_directory)
      : shell_(shell), label_(settings.label), url_(settings.url) {
    GdkRGBA background{};
    const bool painted = !settings.background.empty();
    if (painted && !gdk_rgba_parse(&background, settings.background.c_str())) {
      throw ShellError("the background of window " + label_ + " is no colour");
    }
    if (settings.remembered) {
      state_file_ =
          std::make_unique<WindowStateFile>(data_directory / ("window-" + label_ + ".json"));
    }
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, settings.title.c_str());
    gtk_window_set_resizable(window_, settings.resizable);
    if (painted) paint_background(background);
    GdkGeometry geometry{};
    geometry.min_width = settings.min_width;
    geometry.min_height = settings.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    set_icon(icon_pngs);

    // A video the user opened starts with its sound, as the interface's players ask for
    // (WebKitGTK's default would start only muted media on its own).
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    WebKitUserContentManager* content = shell.content_for(label_, document_);
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", automation, "website-policies", policies, nullptr));
    g_object_unref(policies);
    g_object_unref(content);
    document_->view = view_;
    if (painted) webkit_web_view_set_background_color(view_, &background);
    // A view driven by WebDriver keeps WebKit's default: without compositing, the driver's
    // screenshots wait for a presentation update that an unchanged page never gives.
    if (!automation) choose_hardware_acceleration(webkit_web_view_get_settings(view_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                       gtk_widget_destroy(GTK_WIDGET(window));
                     }),
                     window_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
    // The history's keys and buttons are the window's: the page never sees them, and WebKit would
    // take Alt+arrows for its own.
    g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
    if (state_file_) {
      g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
      g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    }
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* me = static_cast<GtkWebWindow*>(self);
                       me->save_state_now();
                       me->window_ = nullptr;
                       me->view_ = nullptr;
                       me->document_->view = nullptr;
                       me->shell_.window_destroyed(me);
                     }),
                     this);

    place(settings);
    webkit_web_view_load_uri(view_, settings.url.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  }

  ~GtkWebWindow() override {
    g_cancellable_cancel(scripts_);
    g_object_unref(scripts_);
    document_->view = nullptr;
    save_state_now();
    if (!window_) return;
    // Destroyed by its owner: the shell must not hear of it again.
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }

  const std::string& label() const override { return label_; }

  void present() override {
    if (!window_) return;
    if (const auto& token = shell_.activation_token()) {
      gtk_window_set_startup_id(window_, token->c_str());
    }
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  }

  void emit(std::string_view event, const nlohmann::json& payload) override {
    if (!view_ || !shows_interface_) return;
    deliver_event(view_, scripts_, event, payload);
  }

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }

 private:
  void set_icon(const std::vector<std::span<const unsigned char>>& pngs) {
    GList* list = nullptr;
    for (auto png : pngs) {
      if (GdkPixbuf* pixbuf = pixbuf_from_png(png)) list = g_list_append(list, pixbuf);
    }
    gtk_window_set_icon_list(window_, list);
    g_list_free_full(list, g_object_unref);
  }

  // The window's own background, under the web view and around it, from its first frame on.
  void paint_background(const GdkRGBA& colour) {
    g_autofree char* css_colour = gdk_rgba_to_string(&colour);
    const std::string css = std::string("window { background-color: ") + css_colour + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
  }

  // Opens the window where it was last closed, when it is remembered and that place is on a
  // monitor still there (see place_window); otherwise at its configured size, centred in the
  // primary monitor's work area when asked.
  void place(const WindowSettings& settings) {
    const std::optional<WindowState> saved = state_file_ ? state_file_->read() : std::nullopt;
    const std::vector<Rect> areas = work_areas();
    const bool placed = !areas.empty() && (saved || settings.centred);
    Rect rect{0, 0, settings.width, settings.height};
    if (saved) {
      rect = place_window(saved->normal, areas);
    } else if (placed) {
      rect = centred_in(areas.front(), settings.width, settings.height);
    }
    gtk_window_set_default_size(window_, rect.width, rect.height);
    if (placed) {
      gtk_window_move(window_, rect.x, rect.y);
    } else if (settings.centred) {
      gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    state_ = WindowState{rect, saved && saved->maximised};
    if (state_.maximised) gtk_window_maximize(window_);
  }

  // Moves `step` entries through the history (-1 back, 1 forward) when that entry is the
  // interface's: the history never leads out of it, nor to a page it replaced.
  void step_history(int step) {
    if (!view_) return;
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(view_), step);
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (uri && shell_.is_embedded(uri)) webkit_web_view_go_to_back_forward_list_item(view_, item);
  }

  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    const int step = history_step(*event);
    if (step == 0) return FALSE;
    static_cast<GtkWebWindow*>(self)->step_history(step);
    return TRUE;
  }

  // Each press of the mouse's back or forward button is one step; none reaches the page.
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
      static_cast<GtkWebWindow*>(self)->step_history(event->button == kBackButton ? -1 : 1);
    }
    return TRUE;
  }

  // The window's normal place follows each move and resize made while it is neither maximised
  // nor full screen.
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    auto* me = static_cast<GtkWebWindow*>(self);
    if (!me->state_.maximised && !me->fullscreen_) {
      Rect& normal = me->state_.normal;
      gtk_window_get_position(me->window_, &normal.x, &normal.y);
      gtk_window_get_size(me->window_, &normal.width, &normal.height);
    }
    me->save_state_later();
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* me = static_cast<GtkWebWindow*>(self);
    me->state_.maximised = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    me->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    me->save_state_later();
    return FALSE;
  }

  // Writes the window's state once it has rested for a moment.
  void save_state_later() {
    if (save_timer_) g_source_remove(save_timer_);
    save_timer_ = g_timeout_add(
        kStateSaveDelayMs,
        +[](gpointer self) -> gboolean {
          auto* me = static_cast<GtkWebWindow*>(self);
          me->save_timer_ = 0;
          me->state_file_->save(me->state_);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // Writes a state still resting at once: the window is closing.
  void save_state_now() {
    if (!save_timer_) return;
    g_source_remove(save_timer_);
    save_timer_ = 0;
    state_file_->save(state_);
  }

  // The main frame shows the embedded interface and nothing else, and no frame inside it shows an
  // embedded address: a navigation is decided once its response is known, the only decision that
  // tells the main frame from the others. The main frame's navigation to any other address is
  // cancelled and the address handed on; a frame's to an embedded address is cancelled, and the
  // player frames go anywhere else they like.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    auto* me = static_cast<GtkWebWindow*>(self);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const bool embedded = uri && me->shell_.is_embedded(uri);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      if (!embedded) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (!uri || embedded) return FALSE;
    webkit_policy_decision_ignore(decision);
    me->shell_.foreign_navigation(uri);
    return TRUE;
  }

  // What did commit (an address that never asked for a response, such as about:blank) is
  // replaced by the interface again; events wait for it.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* me = static_cast<GtkWebWindow*>(self);
    me->shell_.new_document(me->label_);
    const char* uri = webkit_web_view_get_uri(view);
    ++me->document_->serial;
    me->shows_interface_ = uri && me->shell_.is_embedded(uri);
    if (!me->shows_interface_) webkit_web_view_load_uri(view, me->url_.c_str());
  }

  // No page or frame opens a native dialog: alert, confirm and prompt answer at once as if
  // dismissed, and leaving the page is never held up by a question.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
      default:
        break;
    }
    return TRUE;
  }

  GtkShell& shell_;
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
  context_ = webkit_web_context_new_with_website_data_manager(data_manager_);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, settings_.asset_scheme.c_str());
  // Only documents of the scheme itself may show or load its addresses: a page of the web, such as
  // a player frame, reaches none of the interface's.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security,
                                                                  settings_.asset_scheme.c_str());
  register_asset_scheme(context_, settings_.asset_scheme, settings_.assets);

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

namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Opens the chooser in the user's documents folder, or in the home folder when there is none;
// never in the process's working folder.
void start_in_documents(GtkFileChooser* chooser) {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  const bool usable = documents && g_file_test(documents, G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, usable ? documents : g_get_home_dir());
}

// A chooser on the screen and the call it answers.
struct OpenChooser {
  GtkShell* shell;
  PathCallback done;
};

}  // namespace

void GtkShell::run_chooser(GtkFileChooserNative* dialog, PathCallback done) {
  // The box goes with the handler: when the chooser answers, or when it is closed unanswered.
  const gulong handler = g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_chooser_response), new OpenChooser{this, std::move(done)},
      +[](gpointer data, GClosure*) { delete static_cast<OpenChooser*>(data); }, GConnectFlags{});
  choosers_.emplace(dialog, handler);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::on_chooser_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  PathCallback done = std::move(open->done);
  std::optional<PickedFile> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
    if (name) {
      g_autofree char* shown = g_filename_display_name(name);
      picked = PickedFile{name, shown};
    }
  }
  open->shell->close_chooser(GTK_FILE_CHOOSER_NATIVE(native));
  done(std::move(picked));
}

void GtkShell::close_chooser(GtkFileChooserNative* dialog) {
  const auto found = choosers_.find(dialog);
  if (found == choosers_.end()) return;
  g_signal_handler_disconnect(dialog, found->second);
  choosers_.erase(found);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
}

void GtkShell::choose_file_to_open(const std::vector<FileFilter>& filters, PathCallback done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Buka file", parent_window(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Buka", "_Batal");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  start_in_documents(GTK_FILE_CHOOSER(dialog));
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  run_chooser(dialog, std::move(done));
}

void GtkShell::choose_file_to_save(const std::optional<std::string>& default_name,
                                   const std::vector<FileFilter>& filters, PathCallback done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Simpan file", parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Simpan", "_Batal");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  start_in_documents(GTK_FILE_CHOOSER(dialog));
  if (default_name)
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), default_name->c_str());
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  run_chooser(dialog, std::move(done));
}

namespace {

// A file path as a file: address; any other target is an address already.
std::string uri_of(const std::string& target) {
  if (target.empty() || target.front() != '/') return target;
  GFile* file = g_file_new_for_path(target.c_str());
  char* file_uri = g_file_get_uri(file);
  std::string uri = file_uri;
  g_free(file_uri);
  g_object_unref(file);
  return uri;
}

std::string launch_failure(GError* error, const std::string& target) {
  std::string text = error ? error->message : "cannot open " + target;
  g_clear_error(&error);
  return text;
}

}  // namespace

std::optional<std::string> GtkShell::open_with_default_handler(const std::string& target) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri_of(target).c_str(), nullptr, &error)) {
    return std::nullopt;
  }
  return launch_failure(error, target);
}

void GtkShell::open_with_default_handler_async(
    const std::string& target, std::function<void(std::optional<std::string>)> done) {
  struct Launch {
    std::string target;
    std::function<void(std::optional<std::string>)> done;
  };
  g_app_info_launch_default_for_uri_async(
      uri_of(target).c_str(), nullptr, launches_,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          launch->done(std::nullopt);
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          // The shell has gone: the call is let go unanswered.
          g_error_free(error);
        } else {
          launch->done(launch_failure(error, launch->target));
        }
      },
      new Launch{target, std::move(done)});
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

}  // namespace

std::unique_ptr<Shell> create_shell(ShellSettings settings) {
  if (!gtk_init_check(nullptr, nullptr)) {
    throw ShellError("no graphical display could be opened");
  }
  return std::make_unique<GtkShell>(std::move(settings));
}

}  // namespace sorvani::shell
