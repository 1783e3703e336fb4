// File choosers: GtkFileChooserNative, which is the desktop portal's chooser where a portal
// serves the program and GTK's own dialog elsewhere.
#include <gtk/gtk.h>

#include <cctype>
#include <memory>
#include <system_error>

#include "dialog_wait.hpp"
#include "seam/file_dialogs.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit {
namespace {

using Paths = std::vector<std::filesystem::path>;

// GTK 3 matches file-name patterns case-sensitively; an ending matches in any letter case,
// as on the other desktops: "png" becomes "*.[pP][nN][gG]". "*" stands for every file.
std::string ending_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      pattern +=
          {'[', static_cast<char>(std::tolower(byte)), static_cast<char>(std::toupper(byte)), ']'};
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<backend::FileFilter>& filters) {
  for (const backend::FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, ending_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes it
  }
}

void start_at(GtkFileChooser* chooser, const backend::FileDialogRequest& request) {
  if (!request.default_path) return;
  const std::filesystem::path& path = *request.default_path;
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (request.mode == backend::FileDialogMode::save) {
    // The proposed file need not exist: its folder, and its name in the name field.
    if (path.has_parent_path()) {
      gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    }
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

GtkFileChooserAction action_of(const backend::FileDialogRequest& request) {
  if (request.mode == backend::FileDialogMode::save) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

Paths chosen_paths(GtkFileChooser* chooser) {
  Paths paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* name = names; name; name = name->next) {
    paths.emplace_back(static_cast<char*>(name->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

struct OpenChooser {
  gtk::AnswerSink<Paths> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<OpenChooser> chooser(static_cast<OpenChooser*>(data));
  Paths paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  g_signal_handlers_disconnect_by_data(dialog, data);
  g_object_unref(dialog);
  chooser->answer(std::move(paths));
}

void open_chooser(const backend::FileDialogRequest& request, gtk::AnswerSink<Paths> answer) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      request.title ? request.title->c_str() : nullptr, gtk::parent_window(request.parent),
      action_of(request), nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(
      chooser, request.mode == backend::FileDialogMode::open && request.multiple);
  // Saving over a file asks first, as it does in every other program of the desktop.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request.filters);
  start_at(chooser, request);
  g_signal_connect(native, "response", G_CALLBACK(on_response), new OpenChooser{std::move(answer)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

namespace backend {

Result<Paths> show_file_dialog(const FileDialogRequest& request) {
  return gtk::wait_for_dialog<Paths>(
      [&request](gtk::AnswerSink<Paths> answer) { open_chooser(request, std::move(answer)); });
}

}  // namespace backend
}  // namespace hostkit
