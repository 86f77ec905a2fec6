#include "host/platform/gtk_file_dialogs.h"

#include <gtk/gtk.h>

#include "host/platform/glib_ptr.h"

namespace zk {
namespace {

// The program's visible main window, so that the dialog sits on top of it.
GtkWindow* visible_main_window() {
  GtkWindow* parent = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr; node = node->next) {
    GtkWindow* window = GTK_WINDOW(node->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        !GTK_IS_DIALOG(window)) {
      parent = window;
      break;
    }
  }
  g_list_free(windows);
  return parent;
}

// Runs the dialog modally (a nested main loop) and answers the chosen path, or nothing.
std::optional<std::string> run_chooser(const GObjectPtr<GtkFileChooserNative>& chooser) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser.get())) != GTK_RESPONSE_ACCEPT) return std::nullopt;
  const GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser.get())));
  if (!name) return std::nullopt;
  return std::string(name.get());
}

}  // namespace

std::optional<std::string> GtkFileDialogs::choose_csv_save_path(const std::string& suggested_name) {
  // A command invoked without a display has no dialog to show: the same as a cancel.
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  const GObjectPtr<GtkFileChooserNative> chooser(gtk_file_chooser_native_new(
      "Save CSV Export", visible_main_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser.get());
  gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "CSV File");
  gtk_file_filter_add_pattern(filter, "*.csv");
  gtk_file_chooser_add_filter(as_chooser, filter);  // the chooser takes the floating reference
  gtk_file_chooser_set_current_name(as_chooser, suggested_name.c_str());
  return run_chooser(chooser);
}

std::optional<std::string> GtkFileDialogs::choose_order_log_folder() {
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  const GObjectPtr<GtkFileChooserNative> chooser(
      gtk_file_chooser_native_new("Select Local Orders Storage Folder", visible_main_window(),
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel"));
  return run_chooser(chooser);
}

}  // namespace zk
