/*
 * Shows the desktop's native file choosers for opening a file, saving a file and picking a folder,
 * and hands the pick back through a callback. Each public method builds a GtkFileChooserNative,
 * sets its starting folder and filters, then passes it to run_chooser. run_chooser ties a heap box
 * holding the callback to the response handler, records the dialog in choosers_ and shows it
 * modal. The response handler reads the pick, tears the dialog down through close_chooser, and
 * only then calls the callback; the shell's destructor runs close_chooser on any chooser still
 * open.
 */
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"

namespace sorvani::shell {

namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // Each extension becomes a glob pattern: "mp4" turns into "*.mp4".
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
  // The handler id is kept so close_chooser can disconnect it, and disconnecting runs the destroy
  // notify that deletes the box.
  choosers_.emplace(dialog, handler);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::on_chooser_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  // The callback is moved out first because close_chooser disconnects the handler, which deletes
  // `open` and the callback it held.
  PathCallback done = std::move(open->done);
  std::optional<PickedFile> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
    if (name) {
      g_autofree char* shown = g_filename_display_name(name);
      // The first path is in the file system's encoding for opening the file; the second is the
      // UTF-8 form for showing it.
      picked = PickedFile{name, shown};
    }
  }
  // After this call `open` is freed, so nothing below may touch it.
  open->shell->close_chooser(GTK_FILE_CHOOSER_NATIVE(native));
  done(std::move(picked));
}

void GtkShell::close_chooser(GtkFileChooserNative* dialog) {
  const auto found = choosers_.find(dialog);
  // A dialog already closed, or never run here, is ignored, so a second call does nothing.
  if (found == choosers_.end()) return;
  g_signal_handler_disconnect(dialog, found->second);
  choosers_.erase(found);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  // Drops the reference from gtk_file_chooser_native_new, which no other code holds.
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
  // The chooser itself asks before an existing file is picked for saving.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  start_in_documents(GTK_FILE_CHOOSER(dialog));
  if (default_name)
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), default_name->c_str());
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  run_chooser(dialog, std::move(done));
}

void GtkShell::choose_folder(const std::string& current, PathCallback done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Pilih folder unduhan", parent_window(),
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Pilih", "_Batal");
  // The folder given is used only if it is an existing directory; otherwise the chooser falls back
  // to the documents or home folder.
  if (g_file_test(current.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), current.c_str());
  } else {
    start_in_documents(GTK_FILE_CHOOSER(dialog));
  }
  run_chooser(dialog, std::move(done));
}

}  // namespace sorvani::shell
