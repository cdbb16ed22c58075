#include "shell/gtk/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/rendering.hpp"

namespace sorvani::shell {

namespace {

// How long a window's place rests before it is written down: a drag or a resize writes once.
constexpr guint kStateSaveDelayMs = 500;

// The mouse's back and forward buttons.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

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

}  // namespace

GtkWebWindow::GtkWebWindow(WindowOwner& shell, const WindowSettings& settings,
                           WebKitWebContext* context, bool automation,
                           const std::vector<std::span<const unsigned char>>& icon_pngs,
                           const std::filesystem::path& data_directory)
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
  // The interface is one page: a document it leaves is never shown again from the page cache,
  // which would keep that document's database connections open and block the next document's.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);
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

GtkWebWindow::~GtkWebWindow() {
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

void GtkWebWindow::present() {
  if (!window_) return;
  if (const auto& token = shell_.activation_token()) {
    gtk_window_set_startup_id(window_, token->c_str());
  }
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkWebWindow::emit(std::string_view event, const nlohmann::json& payload) {
  if (!view_ || !shows_interface_) return;
  deliver_event(view_, scripts_, event, payload);
}

void GtkWebWindow::set_icon(const std::vector<std::span<const unsigned char>>& pngs) {
  GList* list = nullptr;
  for (auto png : pngs) {
    if (GdkPixbuf* pixbuf = pixbuf_from_png(png)) list = g_list_append(list, pixbuf);
  }
  gtk_window_set_icon_list(window_, list);
  g_list_free_full(list, g_object_unref);
}

// The window's own background, under the web view and around it, from its first frame on.
void GtkWebWindow::paint_background(const GdkRGBA& colour) {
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
void GtkWebWindow::place(const WindowSettings& settings) {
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
void GtkWebWindow::step_history(int step) {
  if (!view_) return;
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(view_), step);
  const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  if (uri && shell_.is_embedded(uri)) webkit_web_view_go_to_back_forward_list_item(view_, item);
}

gboolean GtkWebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  const int step = history_step(*event);
  if (step == 0) return FALSE;
  static_cast<GtkWebWindow*>(self)->step_history(step);
  return TRUE;
}

// Each press of the mouse's back or forward button is one step; none reaches the page.
gboolean GtkWebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
  if (event->type == GDK_BUTTON_PRESS) {
    static_cast<GtkWebWindow*>(self)->step_history(event->button == kBackButton ? -1 : 1);
  }
  return TRUE;
}

// The window's normal place follows each move and resize made while it is neither maximised
// nor full screen.
gboolean GtkWebWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* me = static_cast<GtkWebWindow*>(self);
  if (!me->state_.maximised && !me->fullscreen_) {
    Rect& normal = me->state_.normal;
    gtk_window_get_position(me->window_, &normal.x, &normal.y);
    gtk_window_get_size(me->window_, &normal.width, &normal.height);
  }
  me->save_state_later();
  return FALSE;
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* me = static_cast<GtkWebWindow*>(self);
  me->state_.maximised = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  me->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  me->save_state_later();
  return FALSE;
}

// Writes the window's state once it has rested for a moment.
void GtkWebWindow::save_state_later() {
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
void GtkWebWindow::save_state_now() {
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
gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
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
void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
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
gboolean GtkWebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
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

}  // namespace sorvani::shell
