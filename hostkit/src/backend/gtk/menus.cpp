// Page menus on the Linux desktop: a GtkMenuBar above the web view, rebuilt whenever the core
// hands over a new one, and GtkMenus popped up over the view. A popup does not wait: GTK
// shows it and the loop runs on; choices are reported from the loop once the menu is done
// with them, so no handler runs inside a menu's own signal.

#include "seam/menus.hpp"
#include "menu_widgets.hpp"
#include "seam/backend.hpp"
#include "seam/loop_thread.hpp"
#include "window_record.hpp"

namespace hostkit::gtk {
namespace {

constexpr char BAR_KEY[] = "hostkit-menu-bar";
constexpr char ACCELERATORS_KEY[] = "hostkit-menu-accelerators";
constexpr char POPUP_KEY[] = "hostkit-popup-menu";

GtkAccelGroup* accelerators_of(GtkWindow* window) {
  auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), ACCELERATORS_KEY));
  if (!group) {
    group = gtk_accel_group_new();
    gtk_window_add_accel_group(window, group);
    g_object_set_data_full(G_OBJECT(window), ACCELERATORS_KEY, group, g_object_unref);
  }
  return group;
}

void close_popup(GtkWindow* window) {
  auto* open = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), POPUP_KEY));
  if (!open) return;
  g_object_set_data(G_OBJECT(window), POPUP_KEY, nullptr);
  gtk_menu_popdown(GTK_MENU(open));
  gtk_widget_destroy(open);
}

void on_popup_done(GtkMenuShell* menu, gpointer) {
  // Later: the chosen item is activated after the menu closes.
  g_idle_add(
      [](gpointer data) {
        auto* shell = static_cast<GtkWidget*>(data);
        // No longer attached when a newer popup replaced it first: close_popup destroyed it.
        GtkWidget* attached = gtk_menu_get_attach_widget(GTK_MENU(shell));
        GtkWidget* owner = attached ? gtk_widget_get_toplevel(attached) : nullptr;
        if (GTK_IS_WINDOW(owner) && g_object_get_data(G_OBJECT(owner), POPUP_KEY) == shell) {
          g_object_set_data(G_OBJECT(owner), POPUP_KEY, nullptr);
        }
        gtk_widget_destroy(shell);
        g_object_unref(shell);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu));
}

}  // namespace
}  // namespace hostkit::gtk

namespace hostkit::backend {

Result<void> set_window_menu(WindowId window, std::optional<std::vector<MenuNode>> bar) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(window, [&](gtk::WindowRecord& record) {
    GObject* owner = G_OBJECT(record.window);
    if (auto* old = static_cast<GtkWidget*>(g_object_get_data(owner, gtk::BAR_KEY))) {
      g_object_set_data(owner, gtk::BAR_KEY, nullptr);
      gtk_widget_destroy(old);
    }
    if (!bar) return;
    GtkWidget* menu_bar = gtk_menu_bar_new();
    gtk::fill_menu(GTK_MENU_SHELL(menu_bar), *bar, window, gtk::accelerators_of(record.window));
    GtkWidget* content = gtk_widget_get_parent(GTK_WIDGET(record.view));
    gtk_box_pack_start(GTK_BOX(content), menu_bar, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar);
    g_object_set_data(owner, gtk::BAR_KEY, menu_bar);
  });
}

Result<void> popup_menu(WindowId window, const std::vector<MenuNode>& menu,
                        std::optional<MenuPosition> at) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(window, [&](gtk::WindowRecord& record) {
    gtk::close_popup(record.window);
    GtkWidget* popup = gtk_menu_new();
    gtk::fill_menu(GTK_MENU_SHELL(popup), menu, window, nullptr);
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(record.view), nullptr);
    g_signal_connect(popup, "deactivate", G_CALLBACK(gtk::on_popup_done), nullptr);
    g_object_set_data(G_OBJECT(record.window), gtk::POPUP_KEY, popup);
    gtk_widget_show_all(popup);
    if (at) {
      GdkRectangle point{static_cast<int>(at->x), static_cast<int>(at->y), 1, 1};
      gtk_menu_popup_at_rect(GTK_MENU(popup), gtk_widget_get_window(GTK_WIDGET(record.view)),
                             &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
      gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
    }
  });
}

Result<void> run_edit_command(WindowId window, EditCommand command) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  static constexpr const char* COMMANDS[] = {
      WEBKIT_EDITING_COMMAND_COPY,       WEBKIT_EDITING_COMMAND_CUT,  WEBKIT_EDITING_COMMAND_PASTE,
      WEBKIT_EDITING_COMMAND_SELECT_ALL, WEBKIT_EDITING_COMMAND_UNDO, WEBKIT_EDITING_COMMAND_REDO};
  return gtk::with_record(window, [&](gtk::WindowRecord& record) {
    webkit_web_view_execute_editing_command(record.view, COMMANDS[static_cast<int>(command)]);
  });
}

Result<void> minimize_window(WindowId window) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(window,
                          [](gtk::WindowRecord& record) { gtk_window_iconify(record.window); });
}

}  // namespace hostkit::backend
