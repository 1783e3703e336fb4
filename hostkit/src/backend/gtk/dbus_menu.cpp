// A tray menu over com.canonical.dbusmenu. The root item has id 0; the owner numbers the
// others and hands over the whole layout whenever something in it changes.
#include "dbus_menu.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "glib_error.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::gtk {
namespace {

// Exports a tray menu as a com.canonical.dbusmenu object on a D-Bus connection and answers the
// menu host's calls from a flat layout, a vector indexed by item id in which item 0 is the root
// and each item's children list holds other indexes. export_menu registers the object, and the
// registration lasts as long as the DbusMenu does. GetLayout, GetGroupProperties and GetProperty
// are answered from the current layout through item_properties and layout_node. Event and
// EventGroup hand each chosen id to the chosen callback. update swaps in a new layout and, when
// anything differs, raises the revision and emits both change signals; everything runs on the loop
// thread.
constexpr const char* MENU_INTERFACE = "com.canonical.dbusmenu";
// The error name returned for an unknown item id or property.
constexpr const char* INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";

// The introspection data handed to the registration; its argument types are the formats that
// answer unpacks, so a change here must be matched there.
constexpr const char* MENU_XML = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the rest of the program; the document declares exactly one
// interface, hence index 0.
GDBusInterfaceInfo* menu_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(MENU_XML, nullptr);
  return node->interfaces[0];
}

using Layout = DbusMenuLayout;

// An id is an index into the layout: in a layout of 3 items, ids 0 to 2 exist, while -1 and 3 give
// nullptr and are refused by the callers.
const DbusMenuItem* item_at(const Layout& layout, std::int32_t id) {
  if (id < 0 || static_cast<std::size_t>(id) >= layout.size()) return nullptr;
  return &layout[static_cast<std::size_t>(id)];
}

bool item_exists(const Layout& layout, std::int32_t id) { return item_at(layout, id) != nullptr; }

// In dbusmenu labels an underscore marks the mnemonic; a doubled one stands for itself.
std::string menu_label(const std::string& label) {
  std::string escaped;
  for (char c : label) {
    escaped += c;
    if (c == '_') escaped += '_';
  }
  return escaped;
}

// The names a caller asked for; none means all.
class PropertyFilter {
 public:
  explicit PropertyFilter(gchar** names) : names_(names) {}
  ~PropertyFilter() { g_strfreev(names_); }
  PropertyFilter(const PropertyFilter&) = delete;
  PropertyFilter& operator=(const PropertyFilter&) = delete;

  // A null or empty list asks for every property; otherwise only the listed names are sent.
  bool wants(const char* name) const {
    return !names_ || !names_[0] || g_strv_contains(names_, name);
  }

 private:
  gchar** names_;
};

// The item's properties as an a{sv}, limited to the wanted names.
GVariant* item_properties(const Layout& layout, std::int32_t id, const PropertyFilter& filter) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  // The new values are floating: a wanted one is taken over by the builder, and an unwanted one is
  // sunk and released here so that it does not leak.
  auto add = [&](const char* name, GVariant* value) {
    if (filter.wants(name)) {
      g_variant_builder_add(&properties, "{sv}", name, value);
    } else {
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  const DbusMenuItem* item = item_at(layout, id);
  if (!item) return g_variant_builder_end(&properties);
  // The root always says it has a submenu, since hosts open it as the menu itself; any other item
  // says so only when it has children.
  if (id == 0 || !item->children.empty()) add("children-display", g_variant_new_string("submenu"));
  // The root carries no label or state. A separator carries only its type, and every other item
  // carries label, enabled, visible and, for a toggle, its check state.
  if (id != 0 && item->separator) {
    add("type", g_variant_new_string("separator"));
  } else if (id != 0) {
    add("label", g_variant_new_string(menu_label(item->label).c_str()));
    add("enabled", g_variant_new_boolean(item->enabled));
    add("visible", g_variant_new_boolean(true));
    if (item->toggle) {
      add("toggle-type", g_variant_new_string("checkmark"));
      // 1 means checked and 0 unchecked.
      add("toggle-state", g_variant_new_int32(item->checked ? 1 : 0));
    }
    if (!item->icon_png.empty()) {
      // The icon bytes are copied into the variant, so the layout may change afterwards.
      add("icon-data", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item->icon_png.data(),
                                                 item->icon_png.size(), 1));
    }
  }
  return g_variant_builder_end(&properties);
}

// The (ia{sv}av) node of the item with its children down to the depth (-1: all of them).
GVariant* layout_node(const Layout& layout, std::int32_t id, std::int32_t depth,
                      const PropertyFilter& filter) {
  // Each level down lowers depth by one, so a depth of 0 gives the node with no children, 1 gives
  // its direct children without theirs, and -1 never reaches 0 and walks the whole tree. Child ids
  // outside the layout are skipped.
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  const DbusMenuItem* item = item_at(layout, id);
  if (item && depth != 0) {
    for (std::int32_t child : item->children) {
      if (!item_exists(layout, child)) continue;
      g_variant_builder_add(&children, "v", layout_node(layout, child, depth - 1, filter));
    }
  }
  return g_variant_new("(i@a{sv}@av)", id, item_properties(layout, id, filter),
                       g_variant_builder_end(&children));
}

// Reads the ai as one contiguous int32 array and copies it into a vector; an empty array gives an
// empty vector.
std::vector<std::int32_t> ids_of(GVariant* array) {
  gsize count = 0;
  const auto* ids =
      static_cast<const std::int32_t*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
  return {ids, ids + count};
}

GVariant* id_array(const std::vector<std::int32_t>& ids) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

void refuse_id(GDBusMethodInvocation* invocation, std::int32_t id) {
  g_dbus_method_invocation_return_dbus_error(
      invocation, INVALID_ARGS, fmt::format("the menu has no item with id {}", id).c_str());
}

}  // namespace

// An empty layout gets a default root so that id 0 always exists. If registration fails, the
// unique_ptr destroys the object, and its destructor unregisters nothing because registration_ is
// still 0.
Result<std::unique_ptr<DbusMenu>> DbusMenu::export_menu(GDBusConnection* connection,
                                                        const std::string& path,
                                                        DbusMenuLayout layout,
                                                        std::function<void(std::int32_t)> chosen) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (layout.empty()) layout.emplace_back();
  std::unique_ptr<DbusMenu> exported(
      new DbusMenu(connection, std::move(layout), std::move(chosen)));
  // Without a set_property entry, every property is read-only.
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  GError* error = nullptr;
  exported->registration_ = g_dbus_connection_register_object(
      connection, path.c_str(), menu_interface(), &vtable, exported.get(), nullptr, &error);
  // path_ is set only after a successful registration, and emit sends signals on it.
  if (exported->registration_ == 0) return glib_failure("cannot export the tray menu", error);
  exported->path_ = path;
  return exported;
}

DbusMenu::DbusMenu(GDBusConnection* connection, DbusMenuLayout layout,
                   std::function<void(std::int32_t)> chosen)
    : connection_(connection), layout_(std::move(layout)), chosen_(std::move(chosen)) {}

DbusMenu::~DbusMenu() {
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
}

// The new layout gets the same default root as in export_menu, and the items are compared index by
// index. For example, old items 0..2 and new items 0..3 with item 2 changed: properties for 2 and
// 3 are sent, and the revision rises by one. Items removed from the end show only through the size
// change and the layout signal.
void DbusMenu::update(DbusMenuLayout layout) {
  if (layout.empty()) layout.emplace_back();
  PropertyFilter all(nullptr);
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  bool changed = layout.size() != layout_.size();
  for (std::size_t at = 0; at < layout.size(); ++at) {
    if (at < layout_.size() && layout[at] == layout_[at]) continue;
    changed = true;
    auto id = static_cast<std::int32_t>(at);
    g_variant_builder_add(&updated, "(i@a{sv})", id, item_properties(layout, id, all));
  }
  layout_ = std::move(layout);
  if (!changed) {
    // Nothing differs: the builder is freed, no signal is sent, and the revision stays.
    g_variant_builder_clear(&updated);
    return;
  }
  ++revision_;
  // Hosts differ in which of the two they follow; the layout carries the properties too.
  emit("ItemsPropertiesUpdated",
       g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated),
                     g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)));
  // Parent 0 tells the host that the whole tree below the root is new.
  emit("LayoutUpdated", g_variant_new("(ui)", revision_, 0));
}

void DbusMenu::emit(const gchar* signal, GVariant* parameters) {
  // A host that is gone is no failure of the menu.
  g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), MENU_INTERFACE, signal,
                                parameters, nullptr);
}

void DbusMenu::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<DbusMenu*>(data)->answer(method, parameters, invocation);
}

GVariant* DbusMenu::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* name, GError** error, gpointer) {
  // Fixed answers: protocol version 3, left-to-right text and no icon theme path.
  if (g_str_equal(name, "Version")) return g_variant_new_uint32(3);
  if (g_str_equal(name, "TextDirection")) return g_variant_new_string("ltr");
  if (g_str_equal(name, "Status")) return g_variant_new_string("normal");
  if (g_str_equal(name, "IconThemePath")) return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

void DbusMenu::answer(const gchar* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Every branch reads the layout as it stands; update replaces it only on the loop thread,
  // between calls.
  const Layout& entries = layout_;
  if (g_str_equal(method, "GetLayout")) {
    std::int32_t parent = 0;
    std::int32_t depth = 0;
    gchar** names = nullptr;
    // ^as yields a newly allocated string list, which the filter owns and frees on every return
    // path.
    g_variant_get(parameters, "(ii^as)", &parent, &depth, &names);
    PropertyFilter filter(names);
    if (!item_exists(entries, parent)) return refuse_id(invocation, parent);
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(u@(ia{sv}av))", revision_, layout_node(entries, parent, depth, filter)));
  } else if (g_str_equal(method, "GetGroupProperties")) {
    GVariant* ids = nullptr;
    gchar** names = nullptr;
    g_variant_get(parameters, "(@ai^as)", &ids, &names);
    PropertyFilter filter(names);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    for (std::int32_t id : ids_of(ids)) {
      if (item_exists(entries, id)) {
        g_variant_builder_add(&found, "(i@a{sv})", id, item_properties(entries, id, filter));
      }
    }
    g_variant_unref(ids);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&found)));
  } else if (g_str_equal(method, "GetProperty")) {
    std::int32_t id = 0;
    const gchar* name = nullptr;
    // &s borrows the name from parameters, so nothing is freed here.
    g_variant_get(parameters, "(i&s)", &id, &name);
    if (!item_exists(entries, id)) return refuse_id(invocation, id);
    // The property is looked up among everything the item has, so a name that does not apply to
    // the item, such as label on a separator or toggle-state on a plain entry, gets InvalidArgs.
    GVariant* properties = item_properties(entries, id, PropertyFilter(nullptr));
    GVariant* value = g_variant_lookup_value(properties, name, nullptr);
    g_variant_unref(g_variant_ref_sink(properties));
    if (!value) {
      return g_dbus_method_invocation_return_dbus_error(
          invocation, INVALID_ARGS, fmt::format("item {} has no property {}", id, name).c_str());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (g_str_equal(method, "Event")) {
    std::int32_t id = 0;
    const gchar* event = nullptr;
    // The event data and timestamp are skipped by passing nullptr.
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!item_exists(entries, id)) return refuse_id(invocation, id);
    bool chosen = chooses(id, event);
    // A copy: the handler may remove the menu.
    auto handler = chosen_;
    // Answered first: the handler may end the program or open a box.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Only an event that chooses an item (see chooses) reaches the handler; other events are
    // acknowledged and otherwise ignored.
    if (chosen) handler(id);
  } else if (g_str_equal(method, "EventGroup")) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    bool any_known = false;
    std::vector<std::int32_t> chosen;
    std::vector<std::int32_t> unknown;
    std::int32_t id = 0;
    const gchar* event = nullptr;
    // g_variant_iter_loop frees the previous round's values each time, so the borrowed event name
    // is valid only within one round.
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!item_exists(entries, id)) {
        unknown.push_back(id);
        continue;
      }
      any_known = true;
      if (chooses(id, event)) chosen.push_back(id);
    }
    g_variant_iter_free(events);
    // The batch is refused only when every event names an unknown id. A mixed batch is answered
    // with the unknown ids in idErrors and the known ones still handled, and an empty batch gets
    // an empty list.
    if (!any_known && !unknown.empty()) return refuse_id(invocation, unknown.front());
    // A copy: a handler may remove the menu.
    auto handler = chosen_;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", id_array(unknown)));
    // Handlers run after the reply, in event order; an id chosen twice in one batch runs twice.
    for (std::int32_t entry : chosen) handler(entry);
  } else if (g_str_equal(method, "AboutToShow")) {
    std::int32_t id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (!item_exists(entries, id)) return refuse_id(invocation, id);
    // The layout is always current: nothing is built on demand.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (g_str_equal(method, "AboutToShowGroup")) {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    std::vector<std::int32_t> unknown;
    for (std::int32_t id : ids_of(ids)) {
      if (!item_exists(entries, id)) unknown.push_back(id);
    }
    g_variant_unref(ids);
    // No item ever needs an update, and unknown ids are only listed in idErrors, never refused.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", id_array({}), id_array(unknown)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod",
                                               fmt::format("no method {}", method).c_str());
  }
}

// Only "clicked" chooses, and only on an enabled item that is not the root, not a separator and
// has no children; a click on a submenu opener runs nothing.
bool DbusMenu::chooses(std::int32_t id, const gchar* event) const {
  if (!g_str_equal(event, "clicked")) return false;
  const DbusMenuItem* item = item_at(layout_, id);
  return id != 0 && item && item->enabled && !item->separator && item->children.empty();
}

}  // namespace hostkit::gtk
