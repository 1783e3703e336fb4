// Message boxes: a GtkMessageDialog with the kind's icon, the title, the text and the buttons
// of the request, OK first.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_wait.hpp"
#include "seam/loop_thread.hpp"
#include "seam/message_boxes.hpp"

namespace hostkit {
namespace {

struct KindLook {
  MessageBoxKind kind;
  GtkMessageType type;
  const char* icon;  // from the icon theme
};
constexpr KindLook KIND_LOOKS[] = {
    {MessageBoxKind::information, GTK_MESSAGE_INFO, "dialog-information"},
    {MessageBoxKind::warning, GTK_MESSAGE_WARNING, "dialog-warning"},
    {MessageBoxKind::error, GTK_MESSAGE_ERROR, "dialog-error"},
};

const KindLook& look_of(MessageBoxKind kind) {
  for (const KindLook& look : KIND_LOOKS) {
    if (look.kind == kind) return look;
  }
  return KIND_LOOKS[0];
}

// An open box: the labels of its own buttons, whose response ids are their indexes.
struct OpenBox {
  std::vector<std::string> labels;
  gtk::AnswerSink<backend::BoxAnswer> answer;
  // Esc and the box's close button answer GTK_RESPONSE_DELETE_EVENT; so does a box that goes
  // with its parent window.
  gint response = GTK_RESPONSE_DELETE_EVENT;
};

backend::BoxAnswer answer_of(const OpenBox& box, gint response) {
  if (response == GTK_RESPONSE_OK) return backend::StandardButton::ok;
  if (response >= 0 && static_cast<std::size_t>(response) < box.labels.size()) {
    return backend::CustomButton{box.labels[static_cast<std::size_t>(response)]};
  }
  return backend::Dismissed{};
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<OpenBox*>(data)->response = response;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Every box ends here, answered or not, so the waiting caller always gets its answer.
void on_destroy(GtkWidget*, gpointer data) {
  std::unique_ptr<OpenBox> box(static_cast<OpenBox*>(data));
  box->answer(answer_of(*box, box->response));
}

void add_labelled_button(GtkDialog* dialog, OpenBox& box, const std::string& label) {
  GtkWidget* button =
      gtk_dialog_add_button(dialog, label.c_str(), static_cast<gint>(box.labels.size()));
  // Shown as given: an underscore is no mnemonic mark here.
  gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
  box.labels.push_back(label);
}

void open_box(const backend::BoxRequest& request, gtk::AnswerSink<backend::BoxAnswer> answer) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  const KindLook& look = look_of(request.kind);
  GtkWindow* parent = gtk::parent_window(request.parent);
  GtkWidget* widget = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, look.type,
                                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog),
                          parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  // GTK 3 message dialogs show no icon of their own any more; the image is set by hand.
  GtkWidget* image = gtk_image_new_from_icon_name(look.icon, GTK_ICON_SIZE_DIALOG);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(image);

  auto box = std::make_unique<OpenBox>();
  box->answer = std::move(answer);
  if (request.ok_label) {
    add_labelled_button(dialog, *box, *request.ok_label);
  } else {
    gtk_dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
  }
  if (request.cancel_label) add_labelled_button(dialog, *box, *request.cancel_label);

  g_signal_connect(dialog, "response", G_CALLBACK(on_response), box.get());
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), box.release());
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

namespace backend {

Result<BoxAnswer> show_message_box(const BoxRequest& request) {
  return gtk::wait_for_dialog<BoxAnswer>(
      [&request](gtk::AnswerSink<BoxAnswer> answer) { open_box(request, std::move(answer)); });
}

}  // namespace backend
}  // namespace hostkit
