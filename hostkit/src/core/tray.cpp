/*
 * Builds the native tray objects on the loop thread and wraps them in shared state objects that
 * the public handles hold. Plain and toggle entries become MenuEntryState, and a menu keeps shared
 * pointers to its entries, top to bottom. A tray icon keeps its menu and handlers and is added to
 * the application's list, which registered_icon searches. The state destructors post each native
 * release to the loop thread, so a native object lives as long as the last state pointing at it.
 * The TraySpec setters take the spec by value and hand it back changed, so calls chain.
 */
#include "hostkit/tray.hpp"

#include <utility>

#include "core/app_state.hpp"
#include "core/dispatch.hpp"
#include "core/tray_state.hpp"
#include "hostkit/app.hpp"
#include "seam/tray.hpp"

namespace hostkit {
namespace core {
namespace {

std::shared_ptr<MenuEntryState> entry_state(backend::MenuEntryId native, std::string id,
                                            bool toggle, bool checked) {
  auto state = std::make_shared<MenuEntryState>();
  state->native = native;
  state->id = std::move(id);
  state->toggle = toggle;
  state->checked = checked;
  return state;
}

}  // namespace

std::shared_ptr<TrayIconState> registered_icon(const AppState& app, backend::TrayIconId native) {
  // Linear search over the registered icons; null when none has this native id.
  for (const auto& icon : app.tray_icons) {
    if (icon->native == native) return icon;
  }
  return nullptr;
}

MenuEntryState::~MenuEntryState() {
  // Handles may be dropped on any thread; the native objects belong to the loop thread.
  backend::on_loop_now_or_posted([entry = native] { backend::release_menu_entry(entry); });
}

bool has_app_tray_icon(AppState& app, std::string_view id) {
  return std::ranges::any_of(app.tray_icons, [&](const auto& icon) { return icon->id == id; });
}

TrayMenuState::~TrayMenuState() {
  backend::on_loop_now_or_posted([menu = native] { backend::release_tray_menu(menu); });
}

}  // namespace core

Result<MenuEntry> new_menu_entry(const AppRef&, std::string id, std::string label, bool enabled,
                                 std::optional<std::string> accelerator) {
  return core::on_loop([&]() -> Result<MenuEntry> {
    // id is copied into the backend request, not moved, because it is moved into the entry state
    // only after creation succeeds.
    auto native =
        backend::create_menu_entry({id, std::move(label), enabled, std::move(accelerator)});
    if (!native) return std::unexpected(native.error());
    return MenuEntry(core::entry_state(*native, std::move(id), false, false));
  });
}

Result<ToggleMenuEntry> new_toggle_menu_entry(const AppRef&, std::string id, std::string label,
                                              bool enabled, bool checked,
                                              std::optional<std::string> accelerator) {
  return core::on_loop([&]() -> Result<ToggleMenuEntry> {
    auto native = backend::create_toggle_menu_entry(
        {id, std::move(label), enabled, std::move(accelerator)}, checked);
    if (!native) return std::unexpected(native.error());
    return ToggleMenuEntry(core::entry_state(*native, std::move(id), true, checked));
  });
}

Result<TrayMenu> new_tray_menu(const AppRef&, std::vector<MenuItem> items) {
  std::vector<std::shared_ptr<core::MenuEntryState>> entries;
  for (const MenuItem& item : items) {
    // Each item, plain or toggle entry, yields its shared state, so the menu shares ownership of
    // every entry.
    std::visit([&](const auto& entry) { entries.push_back(entry.state()); }, item);
  }
  return core::on_loop([&]() -> Result<TrayMenu> {
    std::vector<backend::MenuEntryId> natives;
    for (const auto& entry : entries) natives.push_back(entry->native);
    auto native = backend::create_tray_menu(natives);
    if (!native) return std::unexpected(native.error());
    auto state = std::make_shared<core::TrayMenuState>();
    state->native = *native;
    // Holding the entry states keeps their native entries from being released while the native
    // menu uses them.
    state->entries = std::move(entries);
    return TrayMenu(std::move(state));
  });
}

TraySpec new_tray_spec(std::string id) { return TraySpec{.id = std::move(id)}; }

TraySpec set_tray_tooltip(TraySpec tray_spec, std::string text) {
  tray_spec.tooltip = std::move(text);
  return tray_spec;
}

TraySpec set_tray_image(TraySpec tray_spec, RgbaImage image) {
  tray_spec.image = std::move(image);
  return tray_spec;
}

TraySpec set_tray_menu(TraySpec tray_spec, TrayMenu menu) {
  tray_spec.menu = std::move(menu);
  return tray_spec;
}

TraySpec set_menu_on_left_click(TraySpec tray_spec, bool enabled) {
  tray_spec.menu_on_left_click = enabled;
  return tray_spec;
}

TraySpec set_tray_menu_handler(TraySpec tray_spec, TrayMenuHandler handler) {
  tray_spec.menu_handler = std::move(handler);
  return tray_spec;
}

TraySpec set_tray_pointer_handler(TraySpec tray_spec, TrayPointerHandler handler) {
  tray_spec.pointer_handler = std::move(handler);
  return tray_spec;
}

Result<TrayHandle> build_tray_icon(TraySpec tray_spec, const AppRef& app) {
  return core::on_loop([&]() -> Result<TrayHandle> {
    // The menu state is shared with the caller's TrayMenu and stored in the icon, which keeps the
    // native menu alive while the icon uses it.
    std::shared_ptr<core::TrayMenuState> menu = tray_spec.menu ? tray_spec.menu->state() : nullptr;
    // The id is copied here because it is moved into the icon state only after the backend call
    // succeeds.
    backend::TrayIconCreation creation{
        .id = tray_spec.id,
        .tooltip = std::move(tray_spec.tooltip),
        .image = std::move(tray_spec.image),
        .menu = menu ? std::optional(menu->native) : std::nullopt,
        .menu_on_left_click = tray_spec.menu_on_left_click,
    };
    auto native = backend::create_tray_icon(creation);
    if (!native) return std::unexpected(native.error());

    auto icon = std::make_shared<core::TrayIconState>();
    icon->native = *native;
    icon->id = std::move(tray_spec.id);
    icon->menu = std::move(menu);
    icon->menu_handler = std::move(tray_spec.menu_handler);
    icon->pointer_handler = std::move(tray_spec.pointer_handler);
    core::AppState& state = *app.state();
    // From here registered_icon can find the icon by its native id.
    state.tray_icons.push_back(icon);
    std::lock_guard lock(state.mutex);
    // The exit cleanup captures only the native id, not the icon state, so it does not keep the
    // state alive.
    state.exit_cleanups.push_back([native = icon->native] { backend::remove_tray_icon(native); });
    return TrayHandle(std::move(icon));
  });
}

}  // namespace hostkit
