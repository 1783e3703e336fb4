// The running application as the core keeps it.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "hostkit/app.hpp"
#include "seam/backend.hpp"

namespace hostkit::core {

struct WindowState {
  std::weak_ptr<AppState> app;
  std::string label;
  backend::WindowId id = 0;
  std::atomic<bool> alive{true};
};

struct TrayIconState;

// Native data queued for one web view, which fetches it (core/channels.hpp).
struct Channel {
  std::weak_ptr<WindowState> owner;
  std::vector<std::uint8_t> pending;
};

struct Channels {
  std::mutex mutex;  // guards everything below
  std::uint32_t next_id = 1;
  std::map<std::uint32_t, Channel> open;
};

struct AppState {
  BuiltInContext context;
  SetupHook setup_hook;
  std::vector<WindowEventHook> window_event_hooks;
  std::shared_ptr<const PageLoadHook> page_load_hook;
  CommandHandler command_handler;
  std::string invoke_key;

  mutable std::mutex mutex;  // guards everything below
  std::vector<AppPlugin> plugins;
  // The framework's own command groups ("app", "window", …), dispatched like plugins.
  std::vector<AppPlugin> command_groups;
  std::vector<std::shared_ptr<WindowState>> windows;  // in creation order
  std::map<std::type_index, std::shared_ptr<void>> services;
  // Clean-up that facilities register for a normal exit (e.g. removing tray icons).
  std::vector<std::function<void()>> exit_cleanups;
  std::optional<int> exit_code;

  Channels channels;
  // The tray icons the application has built; it keeps them until it exits. Loop thread only.
  std::vector<std::shared_ptr<TrayIconState>> tray_icons;
};

// The backend's id of the window behind a handle, for requests that name a parent window.
inline std::optional<backend::WindowId> window_id_of(const std::optional<AppWindow>& window) {
  if (!window || !window->state()) return std::nullopt;
  return window->state()->id;
}

// The one application of the process, while it runs.
std::shared_ptr<AppState> current_app();

std::shared_ptr<WindowState> window_by_id(const AppState& app, backend::WindowId id);

// Services that plugins provide, looked up by type.
template <class Service>
void provide_service(AppState& app, std::shared_ptr<Service> service) {
  std::lock_guard lock(app.mutex);
  app.services[std::type_index(typeid(Service))] = std::move(service);
}

template <class Service>
std::shared_ptr<Service> find_service(const AppState& app) {
  std::lock_guard lock(app.mutex);
  auto found = app.services.find(std::type_index(typeid(Service)));
  if (found == app.services.end()) return nullptr;
  return std::static_pointer_cast<Service>(found->second);
}

// The service, made (default-constructed) and provided by the first caller, under the one
// lock so that two threads asking at once get the same one.
template <class Service>
std::shared_ptr<Service> find_or_provide_service(AppState& app) {
  std::lock_guard lock(app.mutex);
  auto& held = app.services[std::type_index(typeid(Service))];
  if (!held) held = std::make_shared<Service>();
  return std::static_pointer_cast<Service>(held);
}

// The framework's diagnostic for a service asked for before its plugin registered it.
[[noreturn]] void service_missing(std::string_view service_name,
                                  std::source_location where = std::source_location::current());

}  // namespace hostkit::core
