// Page tray icons on the Linux desktop: each is a StatusNotifierItem of its own, exporting its
// own menu, numbered for the host from the core's menu.
#include <map>
#include <memory>

#include "menu_widgets.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "seam/page_trays.hpp"
#include "status_notifier_item.hpp"

namespace hostkit::gtk {
namespace {

// There is one entry per shown tray. The chosen callback holds keys only weakly, so after the
// entry is erased, menu choices are ignored.
struct PageTray {
  std::unique_ptr<StatusNotifierItem> item;
  // The core's key of each menu item, by its id in the exported menu.
  std::shared_ptr<std::vector<backend::MenuItemKey>> keys;
};

std::map<backend::PageTrayId, PageTray>& page_trays() {
  // The map is never deleted, so it stays usable during static destruction.
  static auto* trays = new std::map<backend::PageTrayId, PageTray>;
  return *trays;
}

std::vector<std::uint8_t> png_of(const RgbaImage& image) {
  GdkPixbuf* pixbuf = pixbuf_of(image);
  gchar* buffer = nullptr;
  gsize size = 0;
  std::vector<std::uint8_t> png;
  // If encoding fails, the vector stays empty, which the menu item takes as no icon.
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)) {
    png.assign(buffer, buffer + size);
    g_free(buffer);
  }
  g_object_unref(pixbuf);
  return png;
}

// Depth first: an item's id comes before those of its entries.
void add_items(const std::vector<backend::MenuNode>& nodes, std::size_t parent,
               DbusMenuLayout& layout, std::vector<backend::MenuItemKey>& keys) {
  for (const backend::MenuNode& node : nodes) {
    // Ids are positions in the layout, with slot 0 as the root. The menu [A [B], C] gives A=1, B=2
    // under 1 and C=3, and keys becomes [0, kA, kB, kC], so keys[id] is the key of item id.
    auto id = static_cast<std::int32_t>(layout.size());
    layout[parent].children.push_back(id);
    layout.push_back(
        DbusMenuItem{.label = node.text,
                     .enabled = node.enabled,
                     .separator = node.kind == backend::MenuNodeKind::separator,
                     .toggle = node.kind == backend::MenuNodeKind::check,
                     .checked = node.checked,
                     .icon_png = node.icon ? png_of(*node.icon) : std::vector<std::uint8_t>{}});
    keys.push_back(node.key);
    add_items(node.children, static_cast<std::size_t>(id), layout, keys);
  }
}

std::optional<DbusMenuLayout> layout_of(const backend::PageTrayLook& look,
                                        std::vector<backend::MenuItemKey>& keys) {
  // The keys are reset even when there is no menu, so an earlier menu's keys do not stay.
  keys.assign(1, 0);
  if (!look.menu) return std::nullopt;
  DbusMenuLayout layout(1);
  add_items(*look.menu, 0, layout, keys);
  return layout;
}

TrayLook tray_look(const backend::PageTrayLook& look) {
  return TrayLook{.id = look.id,
                  .title = look.title,
                  .tooltip = look.tooltip,
                  .image = look.icon,
                  .menu_on_left_click = look.menu_on_left_click};
}

}  // namespace
}  // namespace hostkit::gtk

namespace hostkit::backend {

Result<PageTrayId> show_page_tray(const PageTrayLook& look) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Ids count up from 1 and are never reused within the process.
  static PageTrayId next_id = 1;
  PageTrayId id = next_id++;
  auto keys = std::make_shared<std::vector<MenuItemKey>>();
  auto layout = gtk::layout_of(look, *keys);
  gtk::TrayReports reports{
      .pointer = [id](TrayPointerEvent event) { events::page_tray_pointer(id, event); },
      .chosen =
          [id, weak = std::weak_ptr(keys)](std::int32_t item) {
            auto held = weak.lock();
            // Id 0 is the root, and ids past the end match no item, so both are ignored.
            if (held && item > 0 && static_cast<std::size_t>(item) < held->size()) {
              events::page_tray_menu_chosen(id, (*held)[static_cast<std::size_t>(item)]);
            }
          },
  };
  auto item =
      gtk::StatusNotifierItem::create(gtk::tray_look(look), std::move(layout), std::move(reports));
  if (!item) return std::unexpected(item.error());
  // The keys move into the entry, which keeps the vector alive for the weak pointer in the
  // callback.
  gtk::page_trays()[id] = gtk::PageTray{*std::move(item), std::move(keys)};
  return id;
}

Result<void> change_page_tray(PageTrayId tray, const PageTrayLook& look) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto found = gtk::page_trays().find(tray);
  if (found == gtk::page_trays().end()) return platform_error("the tray icon is gone");
  // The shared vector is rewritten in place, so the callback sees the new numbering without being
  // replaced.
  auto layout = gtk::layout_of(look, *found->second.keys);
  return found->second.item->update(gtk::tray_look(look), std::move(layout));
}

void remove_page_tray(PageTrayId tray) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Erasing an id that is not present does nothing.
  gtk::page_trays().erase(tray);
}

}  // namespace hostkit::backend
