// GTK menus built from the menus the core hands over. Loop thread only.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "seam/menus.hpp"

namespace hostkit::gtk {

// Appends the entries to the menu or menu bar. Choosing an item reports it for the window
// from the loop, after the menu is done. With an accelerator group the items' keys work
// while the window has the focus; without one they only show.
void fill_menu(GtkMenuShell* shell, const std::vector<backend::MenuNode>& entries,
               backend::WindowId window, GtkAccelGroup* accelerators);

// The image as a pixbuf of its own.
GdkPixbuf* pixbuf_of(const RgbaImage& image);

}  // namespace hostkit::gtk
