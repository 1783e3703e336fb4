// The framework command group "tray": tray icons of pages, each an icon of its own with its own
// menu. Its pointer events reach the page's callback given at creation; choices in its menu
// go the way of every menu choice. The application's own icons are no page's to reach.
#include <fmt/format.h>

#include <map>

#include "core/commands/command_groups.hpp"
#include "core/images.hpp"
#include "core/menus.hpp"
#include "core/page_events.hpp"
#include "core/page_trays.hpp"
#include "core/tray_state.hpp"
#include "hostkit/app.hpp"
#include "seam/page_trays.hpp"

namespace hostkit::core {
namespace {

using nlohmann::json;

// Declared ahead because PageTrays holds weak pointers to it.
struct PageTrayIcon;

// The page icons by id and by native handle. Loop thread only.
struct PageTrays {
  // by_id is keyed by the icon's look.id. shown is keyed by native handle so that backend events
  // can find their icon. Both hold weak pointers, so these maps never keep an icon alive.
  std::map<std::string, std::weak_ptr<PageTrayIcon>, std::less<>> by_id;
  std::map<backend::PageTrayId, std::weak_ptr<PageTrayIcon>> shown;
  // Set once the menus-changed hook has been registered, so it is registered a single time per
  // application.
  bool tied = false;
};

struct PageTrayIcon : Resource {
  static constexpr std::string_view KIND = "tray icon";
  std::string_view kind() const override { return KIND; }

  // Shared with the icon so that hide and released can still remove their entries from the maps.
  std::shared_ptr<PageTrays> trays;
  // The view that created the icon. icon_by_id hides the icon from every other view.
  backend::WindowId owner = 0;
  ResourceId rid = 0;
  backend::PageTrayLook look;  // without its menu, which comes from `menu` when shown
  std::shared_ptr<MenuObject> menu;
  bool visible = true;
  // Set while a native icon exists. It is empty before the first show and after hide.
  std::optional<backend::PageTrayId> native;
  // The page callback for pointer events. When absent, pointer events are dropped.
  std::optional<std::uint64_t> handler;

  // Copies the look and rebuilds the menu entries from the menu object on every call, so edits to
  // the menu appear on the next refresh.
  backend::PageTrayLook shown_look() const {
    backend::PageTrayLook shown = look;
    if (menu) shown.menu = shown_entries(*menu);
    return shown;
  }
  // Shows, changes or hides the native icon as the state now says.
  Result<void> refresh() {
    // A hidden icon loses its native handle. The next visible refresh shows a new one with a
    // different handle.
    if (!visible) {
      hide();
      return {};
    }
    // An existing native icon is changed in place and keeps its handle. Registering a new handle
    // in shown is left to the callers, new_icon and change.
    if (native) return backend::change_page_tray(*native, shown_look());
    auto made = backend::show_page_tray(shown_look());
    if (!made) return std::unexpected(made.error());
    native = *made;
    return {};
  }
  void hide() {
    if (!native) return;
    backend::remove_page_tray(*native);
    // Removing the handle from shown makes later events for it find no icon.
    trays->shown.erase(*native);
    native.reset();
  }
  // Runs when the resource is closed. It takes the icon off the screen and out of both maps.
  void released() override {
    hide();
    trays->by_id.erase(look.id);
  }
};

// There is one PageTrays per application. The first call registers a hook that refreshes every
// shown icon with a menu whenever menus change. The hook holds only a weak pointer and walks a
// copy of shown so that refresh may touch the map; refresh errors are ignored there.
std::shared_ptr<PageTrays> trays_of(AppState& app) {
  auto trays = find_or_provide_service<PageTrays>(app);
  if (!trays->tied) {
    trays->tied = true;
    on_menus_changed(app, [weak = std::weak_ptr(trays)] {
      auto held = weak.lock();
      if (!held) return;
      for (const auto& [native, icon] : std::map(held->shown)) {
        if (auto alive = icon.lock(); alive && alive->menu) (void)alive->refresh();
      }
    });
  }
  return trays;
}

// Returns null for an unknown handle or for an icon that is already released.
std::shared_ptr<PageTrayIcon> shown_icon(AppState& app, backend::PageTrayId native) {
  auto trays = trays_of(app);
  auto found = trays->shown.find(native);
  return found == trays->shown.end() ? nullptr : found->second.lock();
}

// A missing key gives a null menu, which clears the icon's menu. A given rid must name a
// MenuObject resource of the calling view that holds items; otherwise the error names the
// resource's kind.
std::expected<std::shared_ptr<MenuObject>, std::string> menu_of(const PluginCommandCall& call,
                                                                const json& options,
                                                                std::string_view key) {
  auto rid = optional_whole_number(options, key);
  if (!rid) return std::unexpected(rid.error());
  if (!*rid) return nullptr;
  auto menu = page_resources(*call.app.state()).find_as<MenuObject>(calling_view(call), **rid);
  if (!menu) return std::unexpected(menu.error());
  if (!(*menu)->holds_items())
    return std::unexpected(fmt::format("a {} is no menu", (*menu)->kind()));
  return menu;
}

// The settings that creation and the set_ commands share.
std::expected<void, std::string> apply(const PluginCommandCall& call, PageTrayIcon& icon,
                                       const json& options) {
  auto tooltip = optional_text(options, "tooltip");
  if (!tooltip) return std::unexpected(tooltip.error());
  auto title = optional_text(options, "title");
  if (!title) return std::unexpected(title.error());
  auto on_left = optional_flag(options, "showMenuOnLeftClick");
  if (!on_left) return std::unexpected(on_left.error());
  auto image = optional_image(call, options, "icon");
  if (!image) return std::unexpected(image.error());
  auto menu = menu_of(call, options, "menu");
  if (!menu) return std::unexpected(menu.error());
  icon.look.tooltip = *tooltip;
  icon.look.title = *title;
  if (*on_left) icon.look.menu_on_left_click = **on_left;
  icon.look.icon = *image;
  icon.menu = *menu;
  return {};
}

CommandAnswer new_icon(const PluginCommandCall& call, const json& args) {
  AppState& app = *call.app.state();
  auto trays = trays_of(app);
  // An "options" value that is missing or is not an object is treated as an empty object.
  json options =
      args.contains("options") && args["options"].is_object() ? args["options"] : json::object();
  auto id = optional_text(options, "id");
  if (!id) return std::unexpected(id.error());
  auto icon = std::make_shared<PageTrayIcon>();
  icon->trays = trays;
  icon->owner = calling_view(call);
  // The handler is read from the top-level arguments, not from options.
  auto handler = optional_whole_number(args, "handler");
  if (!handler) return std::unexpected(handler.error());
  icon->handler = *handler;
  auto applied = apply(call, *icon, options);
  if (!applied) return std::unexpected(applied.error());
  Resources& resources = page_resources(app);
  std::string wanted = id->value_or("");
  // An id must be unique across both page icons and the application's own icons. An empty or
  // absent id asks for a generated one.
  if (!wanted.empty() && (trays->by_id.contains(wanted) || has_app_tray_icon(app, wanted))) {
    return std::unexpected(fmt::format("a tray icon with id {} already exists", wanted));
  }
  // The resource id is needed before showing because the generated id is built from it; rid 7
  // gives "tray-7".
  icon->rid = resources.add(icon->owner, icon);
  icon->look.id = wanted.empty() ? fmt::format("tray-{}", icon->rid) : wanted;
  // When showing fails, the resource is closed again so the failed icon does not stay registered.
  auto shown = icon->refresh();
  if (!shown) {
    (void)resources.close(icon->owner, icon->rid);
    return std::unexpected(shown.error().text);
  }
  // The icon enters the maps only after it has been shown successfully.
  trays->by_id[icon->look.id] = icon;
  trays->shown[*icon->native] = icon;
  // The page gets the pair [rid, id].
  return json::array({icon->rid, icon->look.id});
}

// The page's own icon with the id, or nothing: another page's icon and the application's own
// are as good as absent.
std::shared_ptr<PageTrayIcon> icon_by_id(const PluginCommandCall& call, std::string_view id) {
  // Finds the icon by id and returns it only when the calling view owns it. Another view's icon
  // and the application's own icons give null, the same as an unknown id.
  auto trays = trays_of(*call.app.state());
  auto found = trays->by_id.find(id);
  auto icon = found == trays->by_id.end() ? nullptr : found->second.lock();
  return icon && icon->owner == calling_view(call) ? icon : nullptr;
}

// A flag that must be given.
std::expected<bool, std::string> flag(const json& args, std::string_view key) {
  auto value = optional_flag(args, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(fmt::format("key {} must be true or false", key));
  return **value;
}

// Any command not matched by name, which in practice is "set_show_menu_on_left_click", reads the
// key "onLeft". Omitting the key of set_menu, set_tooltip, set_title or set_icon clears that
// setting rather than failing.
std::expected<void, std::string> set_one(const PluginCommandCall& call, PageTrayIcon& icon,
                                         const json& args) {
  const std::string& command = call.command;
  auto store = [](auto read, auto& into) -> std::expected<void, std::string> {
    if (!read) return std::unexpected(read.error());
    into = *read;
    return {};
  };
  if (command == "set_icon") return store(optional_image(call, args, "icon"), icon.look.icon);
  if (command == "set_menu") return store(menu_of(call, args, "menu"), icon.menu);
  if (command == "set_tooltip") return store(optional_text(args, "tooltip"), icon.look.tooltip);
  if (command == "set_title") return store(optional_text(args, "title"), icon.look.title);
  if (command == "set_visible") return store(flag(args, "visible"), icon.visible);
  return store(flag(args, "onLeft"), icon.look.menu_on_left_click);
}

CommandAnswer change(const PluginCommandCall& call, const json& args) {
  // The icon must exist before anything else is checked, so the two no-op commands below still
  // fail for a bad icon.
  auto icon = resource_arg<PageTrayIcon>(call);
  if (!icon) return std::unexpected(icon.error());
  // Template icons and icon files belong to other desktops: icons travel as pixels here.
  if (call.command == "set_icon_as_template" || call.command == "set_temp_dir_path") {
    return json(nullptr);
  }
  auto set = set_one(call, **icon, args);
  if (!set) return std::unexpected(set.error());
  auto refreshed = (*icon)->refresh();
  // Refreshing can create a new native handle, for example on set_visible true after a hide. That
  // handle is registered in shown even when refreshing reported an error but the handle survived.
  if ((*icon)->native) trays_of(*call.app.state())->shown[*(*icon)->native] = *icon;
  if (!refreshed) return std::unexpected(refreshed.error().text);
  return json(nullptr);
}

CommandAnswer answer(const PluginCommandCall& call) {
  auto args = object_args(call.args);
  if (!args) return std::unexpected(args.error());
  const std::string& command = call.command;
  if (command == "new") return new_icon(call, **args);
  if (command == "get_by_id" || command == "remove_by_id") {
    auto id = text_arg(call.args, "id");
    if (!id) return std::unexpected(id.error());
    auto icon = icon_by_id(call, *id);
    // get_by_id answers null for a missing or foreign id. remove_by_id reports the same case as an
    // error.
    if (command == "get_by_id") return icon ? json(icon->rid) : json(nullptr);
    if (!icon) return std::unexpected(fmt::format("tray icon {} not found", *id));
    (void)page_resources(*call.app.state()).close(icon->owner, icon->rid);
    return json(nullptr);
  }
  return change(call, **args);
}

// BUTTONS is indexed by the button's integer value, so the first three enum values must stand for
// left, right and middle in that order.
json pointer_json(const std::string& id, const TrayPointerEvent& event) {
  return std::visit(
      [&](const auto& happened) -> json {
        using T = std::decay_t<decltype(happened)>;
        if constexpr (std::is_same_v<T, TrayClick>) {
          constexpr const char* BUTTONS[] = {"Left", "Right", "Middle"};
          return {{"type", "Click"},
                  {"id", id},
                  {"button", BUTTONS[static_cast<int>(happened.button)]},
                  {"buttonState", happened.phase == ButtonPhase::down ? "Down" : "Up"}};
        } else if constexpr (std::is_same_v<T, TrayEnter>) {
          return {{"type", "Enter"}, {"id", id}};
        } else if constexpr (std::is_same_v<T, TrayMove>) {
          return {{"type", "Move"}, {"id", id}};
        } else {
          return {{"type", "Leave"}, {"id", id}};
        }
      },
      event);
}

}  // namespace

// Called with a native handle from the backend. An unknown handle or an icon without a handler
// drops the event.
void page_tray_pointer(AppState& app, backend::PageTrayId tray, const TrayPointerEvent& event) {
  auto icon = shown_icon(app, tray);
  if (icon && icon->handler) {
    run_page_callback(icon->owner, *icon->handler, pointer_json(icon->look.id, event));
  }
}

void page_tray_menu_chosen(AppState& app, backend::PageTrayId tray, backend::MenuItemKey item) {
  // The choice is passed on with the icon's current menu, which may be null.
  if (auto icon = shown_icon(app, tray)) menu_item_chosen(app, icon->menu, item);
}

AppPlugin tray_command_group() {
  // Every name here must be handled by answer. Names outside the list are left to other groups.
  static constexpr std::string_view COMMANDS[] = {"get_by_id",
                                                  "new",
                                                  "remove_by_id",
                                                  "set_icon",
                                                  "set_icon_as_template",
                                                  "set_menu",
                                                  "set_show_menu_on_left_click",
                                                  "set_temp_dir_path",
                                                  "set_title",
                                                  "set_tooltip",
                                                  "set_visible"};
  return AppPlugin{
      .name = "tray",
      .on_command =
          [](PluginCommandCall& call) {
            if (std::ranges::find(COMMANDS, call.command) == std::end(COMMANDS)) return false;
            call.reply.send(answer(call));
            return true;
          },
  };
}

}  // namespace hostkit::core
