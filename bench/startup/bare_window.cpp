// The baseline: a bare WebKitGTK window of the same size showing a trivial page of the same
// colour, with no assets, commands or services.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 700);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", g_getenv("BARE_DATA_DIR"),
                                      "base-cache-directory", g_getenv("BARE_DATA_DIR"), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html style='background:#090c11;color:#e8ecf2'>"
                            "<body><h1>Bare</h1></body></html>",
                            "https://bare.invalid/");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
