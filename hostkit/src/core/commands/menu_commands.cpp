// The framework command group "menu": menus, submenus and their items as page resources,
// changed in place, shown as a window's menu bar, the application menu or a popup. A chosen
// item runs the page callback given with the item, or else with the menu it was chosen in.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>

#include "core/commands/command_groups.hpp"
#include "core/images.hpp"
#include "core/menus.hpp"
#include "hostkit/app.hpp"
#include "hostkit/window.hpp"

namespace hostkit::core {
namespace {

using nlohmann::json;
// Every parser here returns either a value or an error text for the page.
template <class T>
using Parsed = std::expected<T, std::string>;

// Names the page uses for each kind; item_answer reads this table in reverse to name an object's
// kind.
constexpr std::pair<std::string_view, MenuKind> KINDS[] = {
    {"Menu", MenuKind::menu},     {"Submenu", MenuKind::submenu},
    {"MenuItem", MenuKind::item}, {"Check", MenuKind::check},
    {"Icon", MenuKind::icon},     {"Predefined", MenuKind::predefined},
};

constexpr std::pair<std::string_view, PredefinedItem> STANDARD_ITEMS[] = {
    {"Separator", PredefinedItem::separator},
    {"Copy", PredefinedItem::copy},
    {"Cut", PredefinedItem::cut},
    {"Paste", PredefinedItem::paste},
    {"SelectAll", PredefinedItem::select_all},
    {"Undo", PredefinedItem::undo},
    {"Redo", PredefinedItem::redo},
    {"Minimize", PredefinedItem::minimize},
    {"Maximize", PredefinedItem::maximize},
    {"Fullscreen", PredefinedItem::fullscreen},
    {"Hide", PredefinedItem::hide},
    {"CloseWindow", PredefinedItem::close_window},
    {"Quit", PredefinedItem::quit},
    {"About", PredefinedItem::about},
    {"Services", PredefinedItem::services},
    {"HideOthers", PredefinedItem::hide_others},
    {"ShowAll", PredefinedItem::show_all},
    {"BringAllToFront", PredefinedItem::bring_all_to_front},
};

// A linear, case-sensitive exact match, so "copy" is unknown while "Copy" is found.
template <class Value, std::size_t N>
std::optional<Value> by_name(const std::pair<std::string_view, Value> (&table)[N],
                             std::string_view name) {
  for (const auto& [known, value] : table) {
    if (known == name) return value;
  }
  return std::nullopt;
}

std::string lower(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// "CmdOrCtrl+Shift+Q" and the like: the modifier names of the usual desktop frameworks, then
// one key that a shortcut may end in.
Parsed<KeyChord> parse_accelerator(std::string_view text) {
  // Every alias is in lower case, since each part is lowered before it is compared.
  static const std::pair<std::string_view, std::string_view> ALIASES[] = {
      {"cmdorctrl", "ctrl"}, {"commandorcontrol", "ctrl"}, {"cmd", "ctrl"},   {"command", "ctrl"},
      {"ctrl", "ctrl"},      {"control", "ctrl"},          {"alt", "alt"},    {"option", "alt"},
      {"shift", "shift"},    {"super", "super"},           {"meta", "super"}, {"esc", "escape"},
      {"return", "enter"},
  };
  std::string canonical;
  std::size_t start = 0;
  // The <= lets the part after the last '+' be read. "CmdOrCtrl+Shift+Q" splits into cmdorctrl,
  // shift and q, which become "ctrl+shift+q".
  while (start <= text.size()) {
    // When no '+' remains, find returns npos and the min clamps the end to the text's length.
    std::size_t end = std::min(text.find('+', start), text.size());
    std::string part = lower(text.substr(start, end - start));
    for (const auto& [alias, name] : ALIASES) {
      if (part == alias) part = name;
    }
    if (!canonical.empty()) canonical += '+';
    canonical += part;
    start = end + 1;
  }
  // parse_key_chord only ever sees the lowered, alias-free form; its error text is wrapped with
  // the page's original spelling.
  auto chord = parse_key_chord(canonical);
  if (!chord) {
    return std::unexpected(
        fmt::format("the accelerator \"{}\" does not parse: {}", text, chord.error().text));
  }
  return *chord;
}

// Returns a shared empty object when "options" is absent or not an object, so callers can read
// keys without checks.
const json& options_of(const json& args) {
  static const json none = json::object();
  auto found = args.find("options");
  return found != args.end() && found->is_object() ? *found : none;
}

// The lookup is within the calling view's resources only.
Parsed<std::shared_ptr<MenuObject>> object_by_rid(const PluginCommandCall& call, const json& rid) {
  auto number = whole_number(rid, "rid");
  if (!number) return std::unexpected(number.error());
  return page_resources(*call.app.state()).find_as<MenuObject>(calling_view(call), *number);
}

// An item named by its id, or by an [id, kind] pair as the page's own wrappers keep them.
Parsed<std::shared_ptr<MenuObject>> item_ref(const PluginCommandCall& call, const json& ref) {
  // A non-empty list uses its first member as the id; any other value, including an empty list,
  // goes to whole_number as given.
  if (ref.is_array() && !ref.empty()) return object_by_rid(call, ref.front());
  return object_by_rid(call, ref);
}

Parsed<std::shared_ptr<MenuObject>> target(const PluginCommandCall& call) {
  return resource_arg<MenuObject>(call);
}

// Only kinds whose holds_items is true pass; any other kind gets an error naming the kind.
Parsed<std::shared_ptr<MenuObject>> container(const PluginCommandCall& call) {
  auto menu = target(call);
  if (menu && !(*menu)->holds_items()) {
    return std::unexpected(fmt::format("a {} holds no items", (*menu)->kind()));
  }
  return menu;
}

// True when `inner` is `outer` or somewhere inside it. What is in `seen` is known not to
// hold `inner`; a page may nest its submenus as deep as it likes, so no recursion.
bool reaches(const MenuObject& outer, const MenuObject* inner,
             std::unordered_set<const MenuObject*>& seen) {
  std::vector<const MenuObject*> pending{&outer};
  while (!pending.empty()) {
    const MenuObject* next = pending.back();
    pending.pop_back();
    if (next == inner) return true;
    // An object walked before, in this call or an earlier one sharing seen, is skipped, which also
    // stops any loop.
    if (!seen.insert(next).second) continue;
    for (const auto& child : next->children) pending.push_back(child.get());
  }
  return false;
}

Parsed<std::vector<std::shared_ptr<MenuObject>>> items_to_add(const PluginCommandCall& call,
                                                              const MenuObject& into,
                                                              const json& refs) {
  if (!refs.is_array()) return std::unexpected(std::string("key items must be a list"));
  std::vector<std::shared_ptr<MenuObject>> items;
  std::unordered_set<const MenuObject*> seen;  // shared: each object is walked once
  for (const json& ref : refs) {
    auto item = item_ref(call, ref);
    if (!item) return std::unexpected(item.error());
    // A top-level menu cannot be nested, while submenus can.
    if ((*item)->menu_kind == MenuKind::menu) {
      return std::unexpected(std::string("a menu cannot be an item; use a submenu"));
    }
    // The item must not contain the target. For example, if submenu A holds B, adding A into B
    // finds B inside A and is refused.
    if (reaches(**item, &into, seen)) {
      return std::unexpected(std::string("a submenu cannot hold itself"));
    }
    // Every reference is checked before the caller changes anything, so one bad item leaves the
    // menu as it was.
    items.push_back(*std::move(item));
  }
  return items;
}

// Answers [rid, id, kind name], with the name found by searching KINDS on its MenuKind.
json item_answer(const MenuObject& item) {
  auto kind =
      std::ranges::find(KINDS, item.menu_kind, &std::pair<std::string_view, MenuKind>::second);
  return json::array({item.rid, item.id, kind->first});
}

Parsed<std::optional<std::uint64_t>> handler_of(const json& args) {
  return optional_whole_number(args, "handler");
}

Parsed<AboutInfo> about_of(const json& options) {
  AboutInfo about;
  // Null options give an empty AboutInfo, so {"About": null} and a bare "About" behave alike.
  if (options.is_null()) return about;
  if (!options.is_object()) return std::unexpected(std::string("About takes an object"));
  for (auto [key, field] :
       {std::pair{"name", &about.name}, std::pair{"version", &about.version},
        std::pair{"copyright", &about.copyright}, std::pair{"comments", &about.comments}}) {
    // Each of the four keys is optional; the first bad one aborts with its error.
    auto value = optional_text(options, key);
    if (!value) return std::unexpected(value.error());
    *field = *value;
  }
  return about;
}

Parsed<void> set_standard_item(MenuObject& object, const json& options) {
  auto item = options.find("item");
  if (item == options.end())
    return std::unexpected(std::string("a predefined item needs key item"));
  std::string name;
  json settings;
  // A bare name such as "Copy", or an object with one key such as {"About": {...}}, whose value
  // holds that item's settings.
  if (item->is_string()) {
    name = item->get<std::string>();
  } else if (item->is_object() && item->size() == 1) {
    name = item->begin().key();
    settings = item->begin().value();
  } else {
    return std::unexpected(std::string("key item must be a name or an object with one name"));
  }
  auto standard = by_name(STANDARD_ITEMS, name);
  if (!standard) return std::unexpected(fmt::format("unknown predefined item {}", name));
  object.predefined = *standard;
  // Settings are read only for About; for every other item they are ignored.
  if (*standard == PredefinedItem::about) {
    auto about = about_of(settings);
    if (!about) return std::unexpected(about.error());
    object.about = *about;
  }
  return {};
}

// The settings of a new item that all kinds share, then those of its kind.
Parsed<void> configure(const PluginCommandCall& call, MenuObject& object, const json& options) {
  auto id = optional_text(options, "id");
  auto text = optional_text(options, "text");
  auto enabled = optional_flag(options, "enabled");
  auto checked = optional_flag(options, "checked");
  auto accelerator = optional_text(options, "accelerator");
  // All five keys are read first, then errors are reported in the order id, text, accelerator,
  // enabled, checked.
  for (const auto* failure : {id ? nullptr : &id.error(), text ? nullptr : &text.error(),
                              accelerator ? nullptr : &accelerator.error()}) {
    if (failure) return std::unexpected(*failure);
  }
  if (!enabled) return std::unexpected(enabled.error());
  if (!checked) return std::unexpected(checked.error());
  // An id is set only when given; otherwise add_object later fills it in from the rid.
  if (*id) object.id = **id;
  // Defaults are empty text, enabled, and not checked.
  object.text = text->value_or("");
  object.enabled = enabled->value_or(true);
  object.checked = checked->value_or(false);
  if (*accelerator) {
    auto chord = parse_accelerator(**accelerator);
    if (!chord) return std::unexpected(chord.error());
    object.accelerator = *chord;
  }
  // Icons are read only for the icon kind; an "icon" key on other kinds is ignored.
  if (object.menu_kind == MenuKind::icon) {
    auto icon = optional_image(call, options, "icon");
    if (!icon) return std::unexpected(icon.error());
    object.icon = *icon;
  }
  // Predefined items return here, so they require "item", and any "items" key they carry is
  // ignored.
  if (object.menu_kind == MenuKind::predefined) return set_standard_item(object, options);
  // Children can be given at creation; the cycle check still runs against the new object.
  if (object.holds_items() && options.contains("items")) {
    auto items = items_to_add(call, object, options["items"]);
    if (!items) return std::unexpected(items.error());
    object.children = *std::move(items);
  }
  return {};
}

// Owner, rid and fallback id are set in this order because the fallback id is derived from the
// rid; rid 7 gives id "7".
std::shared_ptr<MenuObject> add_object(const PluginCommandCall& call,
                                       std::shared_ptr<MenuObject> object) {
  backend::WindowId view = calling_view(call);
  object->owner = view;
  object->rid = page_resources(*call.app.state()).add(view, object);
  if (object->id.empty()) object->id = std::to_string(object->rid);
  return object;
}

// configure runs before add_object, so a failing option leaves nothing registered. The answer is
// [rid, id].
CommandAnswer new_object(const PluginCommandCall& call, const json& args) {
  auto kind_text = text_arg(call.args, "kind");
  if (!kind_text) return std::unexpected(kind_text.error());
  auto kind = by_name(KINDS, *kind_text);
  if (!kind) return std::unexpected(fmt::format("unknown menu kind {}", *kind_text));
  auto handler = handler_of(args);
  if (!handler) return std::unexpected(handler.error());
  auto object = std::make_shared<MenuObject>();
  object->menu_kind = *kind;
  object->handler = *handler;
  auto configured = configure(call, *object, options_of(args));
  if (!configured) return std::unexpected(configured.error());
  add_object(call, object);
  return json::array({object->rid, object->id});
}

// The default menu bar: application, edit, view, window and help menus of standard items.
CommandAnswer create_default(const PluginCommandCall& call, const json& args) {
  auto handler = handler_of(args);
  if (!handler) return std::unexpected(handler.error());
  // Each object built here is registered at once as a resource of the calling view.
  auto make = [&](MenuKind kind, std::string text, PredefinedItem standard) {
    auto object = std::make_shared<MenuObject>();
    object->menu_kind = kind;
    object->text = std::move(text);
    object->predefined = standard;
    return add_object(call, object);
  };
  auto submenu = [&](std::string text, std::initializer_list<PredefinedItem> items) {
    auto menu = make(MenuKind::submenu, std::move(text), PredefinedItem::separator);
    for (PredefinedItem item : items)
      menu->children.push_back(make(MenuKind::predefined, "", item));
    return menu;
  };
  using enum PredefinedItem;
  // Only the top menu receives the handler; none of the submenus or standard items get one.
  auto menu = make(MenuKind::menu, "", separator);
  menu->handler = *handler;
  menu->children = {
      submenu(app_identity(call.app).name, {about, separator, hide, separator, quit}),
      submenu("File", {close_window}),
      submenu("Edit", {undo, redo, separator, cut, copy, paste, select_all}),
      submenu("View", {fullscreen}),
      submenu("Window", {minimize, maximize, separator, close_window}),
  };
  return json::array({menu->rid, menu->id});
}

CommandAnswer change_items(const PluginCommandCall& call, const json& args) {
  auto menu = container(call);
  if (!menu) return std::unexpected(menu.error());
  auto& children = (*menu)->children;
  const std::string& command = call.command;
  if (command == "remove" || command == "remove_at") {
    // Starts at children.size() as a "not found" mark for remove.
    std::size_t at = children.size();
    if (command == "remove") {
      auto item = item_ref(call, args.value("item", json()));
      if (!item) return std::unexpected(item.error());
      // Matching is by object identity; if the same item appears twice, only the first is removed.
      at = static_cast<std::size_t>(std::ranges::find(children, *item) - children.begin());
      if (at == children.size()) return std::unexpected(std::string("the item is not in the menu"));
    } else {
      auto position = whole_number_arg(call.args, "position");
      if (!position) return std::unexpected(position.error());
      // A position past the end answers null instead of an error. An in-range remove_at answers
      // the removed item as [rid, id, kind], while remove answers null.
      if (*position >= children.size()) return json(nullptr);
      at = static_cast<std::size_t>(*position);
    }
    auto removed = children[at];
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    // Each change calls menus_changed.
    menus_changed(*call.app.state());
    return command == "remove" ? json(nullptr) : item_answer(*removed);
  }
  // Accepts a list under "items", or a single "item" wrapped into a one-member list; with neither,
  // [null] fails in the id lookup.
  json refs = args.contains("items") ? args["items"] : json::array({args.value("item", json())});
  auto items = items_to_add(call, **menu, refs);
  if (!items) return std::unexpected(items.error());
  // append adds at the end and prepend at 0. insert clamps its position, so position 10 in a
  // three-item menu adds at the end.
  std::size_t at = command == "prepend" ? 0 : children.size();
  if (command == "insert") {
    auto position = whole_number_arg(call.args, "position");
    if (!position) return std::unexpected(position.error());
    at = static_cast<std::size_t>(std::min<std::uint64_t>(*position, children.size()));
  }
  // The new items go in as one block, keeping their given order.
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), items->begin(), items->end());
  menus_changed(*call.app.state());
  return json(nullptr);
}

// "items" lists the direct children; "get" answers the first direct child with that id, or null,
// and never searches deeper.
CommandAnswer query_items(const PluginCommandCall& call) {
  auto menu = container(call);
  if (!menu) return std::unexpected(menu.error());
  if (call.command == "items") {
    json items = json::array();
    for (const auto& child : (*menu)->children) items.push_back(item_answer(*child));
    return items;
  }
  auto id = text_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  for (const auto& child : (*menu)->children) {
    if (child->id == *id) return item_answer(*child);
  }
  return json(nullptr);
}

// The property commands of items: which kinds have the property, then read or write it.
CommandAnswer item_property(const PluginCommandCall& call, const json& args) {
  auto item = target(call);
  if (!item) return std::unexpected(item.error());
  MenuObject& object = **item;
  const std::string& command = call.command;
  MenuKind kind = object.menu_kind;
  auto refuse = [&] {
    return std::unexpected(
        fmt::format("a {} has no {}", object.kind(), command.substr(command.find('_') + 1)));
  };
  // The three kinds that support accelerators; submenus share only the enabled flag with them.
  bool plain = kind == MenuKind::item || kind == MenuKind::check || kind == MenuKind::icon;
  // Reads answer at once, without calling menus_changed.
  if (command == "text") return kind == MenuKind::menu ? refuse() : CommandAnswer(object.text);
  if (command == "is_enabled")
    return kind == MenuKind::menu ? refuse() : CommandAnswer(object.enabled);
  if (command == "is_checked")
    return kind == MenuKind::check ? CommandAnswer(object.checked) : refuse();
  if (command == "set_text" && kind != MenuKind::menu) {
    auto text = text_arg(call.args, "text");
    if (!text) return std::unexpected(text.error());
    object.text = *text;
  } else if (command == "set_enabled" && (plain || kind == MenuKind::submenu)) {
    auto enabled = optional_flag(args, "enabled");
    // An absent or null flag is refused here just like one of the wrong type.
    if (!enabled || !*enabled)
      return std::unexpected(std::string("key enabled must be true or false"));
    object.enabled = **enabled;
  } else if (command == "set_checked" && kind == MenuKind::check) {
    auto checked = optional_flag(args, "checked");
    if (!checked || !*checked)
      return std::unexpected(std::string("key checked must be true or false"));
    object.checked = **checked;
  } else if (command == "set_accelerator" && plain) {
    // An absent or null accelerator clears the shortcut instead of failing.
    auto text = optional_text(args, "accelerator");
    if (!text) return std::unexpected(text.error());
    std::optional<KeyChord> chord;
    if (*text) {
      auto parsed = parse_accelerator(**text);
      if (!parsed) return std::unexpected(parsed.error());
      chord = *parsed;
    }
    object.accelerator = chord;
  } else if (command == "set_icon" && kind == MenuKind::icon) {
    auto icon = optional_image(call, args, "icon");
    if (!icon) return std::unexpected(icon.error());
    object.icon = *icon;
  } else {
    // Reached both for a property the kind lacks (for example, set_checked on a plain item) and
    // for any unknown command name.
    return refuse();
  }
  // Only successful writes reach this call.
  menus_changed(*call.app.state());
  return json(nullptr);
}

// An absent or null "at" gives no position, and that empty value is passed on to popup_menu as is.
Parsed<std::optional<backend::MenuPosition>> position_of(const json& args) {
  auto at = args.find("at");
  if (at == args.end() || at->is_null()) return std::nullopt;
  if (!at->is_object()) return std::unexpected(std::string("key at must be an object {x, y}"));
  // Wrapping the object as a payload lets number_arg read its keys.
  auto x = number_arg(CommandPayload(*at), "x");
  auto y = number_arg(CommandPayload(*at), "y");
  if (!x || !y) return std::unexpected(std::string("key at must hold numbers x and y"));
  return backend::MenuPosition{*x, *y};
}

// Menus show in the calling page's own window only.
Parsed<void> own_window(const PluginCommandCall& call, const json& args) {
  auto label = optional_text(args, "window");
  if (!label) return std::unexpected(label.error());
  // The label is compared with the calling window's own label; when "window" is omitted, the
  // calling window is used.
  if (*label && **label != window_label(call.window)) {
    return std::unexpected(
        fmt::format("a page shows menus in its own window only, not in {}", **label));
  }
  return {};
}

CommandAnswer show(const PluginCommandCall& call, const json& args) {
  auto menu = container(call);
  if (!menu) return std::unexpected(menu.error());
  // The container check above still runs first, so these commands still require a valid menu rid.
  if (call.command == "set_as_help_menu_for_nsapp" ||
      call.command == "set_as_windows_menu_for_nsapp") {
    return json(nullptr);  // the application menus of another desktop
  }
  auto window = own_window(call, args);
  if (!window) return std::unexpected(window.error());
  AppState& app = *call.app.state();
  if (call.command == "popup") {
    auto at = position_of(args);
    if (!at) return std::unexpected(at.error());
    auto shown = popup_menu(app, calling_view(call), *menu, *at);
    if (!shown) return std::unexpected(shown.error().text);
  } else if (call.command == "set_as_window_menu") {
    set_window_menu(app, calling_view(call), *menu);
  } else {
    // Of the listed commands, only set_as_app_menu reaches here.
    set_app_menu(app, *menu);
  }
  return json(nullptr);
}

CommandAnswer answer(const PluginCommandCall& call) {
  // Every menu command needs object arguments; anything else fails before dispatch.
  auto args = object_args(call.args);
  if (!args) return std::unexpected(args.error());
  const std::string& command = call.command;
  if (command == "new") return new_object(call, **args);
  if (command == "create_default") return create_default(call, **args);
  if (command == "append" || command == "prepend" || command == "insert" || command == "remove" ||
      command == "remove_at") {
    return change_items(call, **args);
  }
  if (command == "items" || command == "get") return query_items(call);
  if (command == "popup" || command.starts_with("set_as_")) return show(call, **args);
  // Every command not matched above is treated as an item property.
  return item_property(call, **args);
}

bool is_menu_command(std::string_view command) {
  // Any command outside this list makes the group return false and send no reply.
  static constexpr std::string_view commands[] = {"append",
                                                  "create_default",
                                                  "get",
                                                  "insert",
                                                  "is_checked",
                                                  "is_enabled",
                                                  "items",
                                                  "new",
                                                  "popup",
                                                  "prepend",
                                                  "remove",
                                                  "remove_at",
                                                  "set_accelerator",
                                                  "set_as_app_menu",
                                                  "set_as_help_menu_for_nsapp",
                                                  "set_as_window_menu",
                                                  "set_as_windows_menu_for_nsapp",
                                                  "set_checked",
                                                  "set_enabled",
                                                  "set_icon",
                                                  "set_text",
                                                  "text"};
  return std::ranges::find(commands, command) != std::end(commands);
}

}  // namespace

AppPlugin menu_command_group() {
  return AppPlugin{
      .name = "menu",
      .on_command =
          [](PluginCommandCall& call) {
            if (!is_menu_command(call.command)) return false;
            call.reply.send(answer(call));
            return true;
          },
  };
}

}  // namespace hostkit::core
