/*
 * Turns the core's menu tree into GTK menu items, recursing into submenus, and wires every item
 * that is not a separator or submenu to report its key when chosen. Each wired item owns a heap
 * Choice of window and key, freed with its signal connection, and activation posts the report to
 * the loop instead of calling the core inside GTK's signal. Key chords become GTK accelerator
 * strings that are bound to an accelerator group when one is given, or only drawn on the item's
 * label otherwise. Icons become pixbufs built from raw RGBA bytes.
 */
#include "menu_widgets.hpp"

#include "seam/backend.hpp"
#include "seam/events.hpp"

namespace hostkit::gtk {
namespace {

struct Choice {
  backend::WindowId window = 0;
  backend::MenuItemKey key = 0;
};

// A check item flips its own mark as well; the core's next menu shows the state it keeps.
void on_activate(GtkMenuItem*, gpointer data) {
  // This is a copy, because the posted lambda runs later, when the item and its Choice may already
  // be destroyed.
  Choice choice = *static_cast<Choice*>(data);
  backend::post_to_loop([choice] { backend::events::menu_item_chosen(choice.window, choice.key); });
}

// "ctrl+shift+q" as GTK writes it: "<Control><Shift>q".
bool accelerator_of(const KeyChord& chord, guint& key, GdkModifierType& modifiers) {
  std::string text = key_chord_text(chord);
  std::string gtk_text;
  std::size_t start = 0;
  // Every part before a '+' is a modifier, and any name other than ctrl, shift or alt becomes
  // <Super>. For example, "ctrl+shift+q" builds "<Control><Shift>" and leaves "q" as the name.
  for (std::size_t plus = text.find('+'); plus != std::string::npos; plus = text.find('+', start)) {
    std::string modifier = text.substr(start, plus - start);
    gtk_text += modifier == "ctrl"    ? "<Control>"
                : modifier == "shift" ? "<Shift>"
                : modifier == "alt"   ? "<Alt>"
                                      : "<Super>";
    start = plus + 1;
  }
  std::string name = text.substr(start);
  if (name == "escape") name = "Escape";
  if (name == "enter") name = "Return";
  if (name == "tab") name = "Tab";
  // "f5" becomes "F5", while a lone "f" keeps its lower case.
  if (name.size() > 1 && name[0] == 'f') name[0] = 'F';
  gtk_accelerator_parse((gtk_text + name).c_str(), &key, &modifiers);
  // A string GTK cannot parse leaves key at 0, so the caller binds and shows nothing.
  return key != 0;
}

GtkWidget* item_widget(const backend::MenuNode& node) {
  switch (node.kind) {
    case backend::MenuNodeKind::separator:
      return gtk_separator_menu_item_new();
    case backend::MenuNodeKind::check: {
      GtkWidget* item = gtk_check_menu_item_new_with_label(node.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
      return item;
    }
    default:
      break;
  }
  // Separators and check items have returned already, so only plain and submenu items get here.
  if (!node.icon) return gtk_menu_item_new_with_label(node.text.c_str());
  // An icon beside the label, as GTK 3 has no image items of its own any more.
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GdkPixbuf* pixbuf = pixbuf_of(*node.icon);
  gtk_container_add(GTK_CONTAINER(row), gtk_image_new_from_pixbuf(pixbuf));
  g_object_unref(pixbuf);
  GtkWidget* label = gtk_accel_label_new(node.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // This link lets the label draw the accelerator that is later added to the item.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), row);
  return item;
}

// For a plain item the accel label is its direct child; for an icon item it is the last accel
// label inside the row.
GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (GTK_IS_ACCEL_LABEL(child)) return GTK_ACCEL_LABEL(child);
  if (!GTK_IS_BOX(child)) return nullptr;
  GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
  GtkAccelLabel* found = nullptr;
  for (GList* at = parts; at; at = at->next) {
    if (GTK_IS_ACCEL_LABEL(at->data)) found = GTK_ACCEL_LABEL(at->data);
  }
  g_list_free(parts);
  return found;
}

}  // namespace

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  // The pixels are copied. Rows are 4 bytes per pixel with alpha and 8 bits per channel, so a
  // 16×16 image has a stride of 64 and 1024 bytes in all.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

void fill_menu(GtkMenuShell* shell, const std::vector<backend::MenuNode>& entries,
               backend::WindowId window, GtkAccelGroup* accelerators) {
  for (const backend::MenuNode& node : entries) {
    GtkWidget* item = item_widget(node);
    gtk_widget_set_sensitive(item, node.enabled);
    if (node.kind == backend::MenuNodeKind::submenu) {
      GtkWidget* submenu = gtk_menu_new();
      fill_menu(GTK_MENU_SHELL(submenu), node.children, window, accelerators);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    } else if (node.kind != backend::MenuNodeKind::separator) {
      // The Choice is deleted by the destroy notify when the connection goes away with the item.
      g_signal_connect_data(
          item, "activate", G_CALLBACK(on_activate), new Choice{window, node.key},
          [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); }, GConnectFlags{});
      guint key = 0;
      GdkModifierType modifiers{};
      if (node.accelerator && accelerator_of(*node.accelerator, key, modifiers)) {
        // A popup has no group, so its keys are only drawn on the label and do nothing when
        // pressed.
        if (accelerators) {
          gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                     GTK_ACCEL_VISIBLE);
        } else if (GtkAccelLabel* label = accel_label_of(item)) {
          gtk_accel_label_set_accel(label, key, modifiers);
        }
      }
    }
    gtk_menu_shell_append(shell, item);
  }
}

}  // namespace hostkit::gtk
