#include "shell/gtk/verification_window.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "shell/gtk/rendering.hpp"

namespace sorvani::shell {

namespace {

// Statuses a browser check answers with; a page of the site with any other status has passed it.
bool is_check_status(guint status) { return status == 403 || status == 429 || status == 503; }

// The window and its web view. The view keeps its website data to itself and for its own life
// (the application's storage is out of its reach) and has a content manager of its own, empty:
// no page script of the application and no message handler, so no command channel.
class VerificationWindow {
 public:
  VerificationWindow(WebKitWebContext* context, const VerificationSettings& settings,
                     VerificationCallback done)
      : done_(std::move(done)) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-ephemeral",
                                     TRUE, "user-content-manager", content, nullptr));
    g_object_unref(content);
    choose_hardware_acceleration(webkit_web_view_get_settings(view_));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_role(GTK_WINDOW(window_), settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(view_, settings.url.c_str());
  }

  VerificationWindow(const VerificationWindow&) = delete;
  VerificationWindow& operator=(const VerificationWindow&) = delete;

  ~VerificationWindow() {
    g_cancellable_cancel(cookies_read_);
    g_object_unref(cookies_read_);
  }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* me = static_cast<VerificationWindow*>(self);
    if (event != WEBKIT_LOAD_FINISHED || me->reading_) return;
    WebKitWebResource* page = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
    const char* uri = webkit_web_view_get_uri(view);
    if (!response || !uri || g_str_has_prefix(uri, "https://") == FALSE) return;
    const guint status = webkit_uri_response_get_status_code(response);
    if (status < 200 || status >= 400 || is_check_status(status)) return;
    me->reading_ = true;
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
        webkit_web_view_get_website_data_manager(view));
    webkit_cookie_manager_get_cookies(cookies, uri, me->cookies_read_, on_cookies, me);
  }

  static void on_cookies(GObject* manager, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GList* cookies =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
    if (error) {
      // Cancelled: the window is going, and `self` with it.
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      if (cancelled) return;
    }
    auto* me = static_cast<VerificationWindow*>(self);
    VerifiedIdentity identity;
    for (GList* item = cookies; item; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if (!identity.cookie.empty()) identity.cookie += "; ";
      identity.cookie += soup_cookie_get_name(cookie);
      identity.cookie += '=';
      identity.cookie += soup_cookie_get_value(cookie);
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(me->view_));
    identity.user_agent = agent ? agent : "";
    me->finish(std::move(identity));
    // The view may still be handling the input that passed the check: the window goes once the
    // loop is idle again, hidden until then.
    gtk_widget_hide(me->window_);
    g_idle_add(
        +[](gpointer window) {
          gtk_widget_destroy(GTK_WIDGET(window));
          return G_SOURCE_REMOVE;
        },
        me->window_);
  }

  static void on_destroy(GtkWidget*, gpointer self) {
    auto* me = static_cast<VerificationWindow*>(self);
    me->finish(std::nullopt);
    delete me;
  }

  void finish(std::optional<VerifiedIdentity> identity) {
    if (!done_) return;
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(identity));
  }

  VerificationCallback done_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  GCancellable* cookies_read_ = g_cancellable_new();
  bool reading_ = false;
};

}  // namespace

void open_verification_window(WebKitWebContext* context, const VerificationSettings& settings,
                              VerificationCallback done) {
  new VerificationWindow(context, settings, std::move(done));
}

}  // namespace sorvani::shell
