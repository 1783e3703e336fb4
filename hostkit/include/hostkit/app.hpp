// Building and running an application.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/access.hpp"
#include "hostkit/assets.hpp"
#include "hostkit/command.hpp"
#include "hostkit/error.hpp"
#include "hostkit/plugin.hpp"
#include "hostkit/settings.hpp"
#include "hostkit/window.hpp"

namespace hostkit {

// Handle to the running application; copies are clones of the same handle.
class AppRef {
 public:
  explicit AppRef(std::shared_ptr<core::AppState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::AppState>& state() const { return state_; }

 private:
  std::shared_ptr<core::AppState> state_;
};

using SetupHook = std::function<Result<void>(const AppRef&)>;
using WindowEventHook = std::function<void(const AppWindow&, const WindowNotice&)>;
using PageLoadHook = std::function<void(const PageView&, const PageLoadInfo&)>;

// The application builder: a value each step takes and gives back.
class AppBuilder {
 public:
  const std::vector<AppPlugin>& plugins() const { return plugins_; }
  const SetupHook& setup_hook() const { return setup_hook_; }
  const std::vector<WindowEventHook>& window_event_hooks() const { return window_event_hooks_; }
  // Shared by every web view the application creates.
  const std::shared_ptr<const PageLoadHook>& page_load_hook() const { return page_load_hook_; }
  const CommandHandler& command_handler() const { return command_handler_; }
  // The per-run key every bridge call must carry: Z85 of 16 random bytes.
  const std::string& invoke_key() const { return invoke_key_; }

 private:
  friend AppBuilder new_app_builder();
  friend AppBuilder add_plugin(AppBuilder builder, AppPlugin plugin);
  friend AppBuilder set_setup_hook(AppBuilder builder, SetupHook hook);
  friend AppBuilder add_window_event_hook(AppBuilder builder, WindowEventHook hook);
  friend AppBuilder set_page_load_hook(AppBuilder builder, PageLoadHook hook);
  friend AppBuilder set_command_handler(AppBuilder builder, CommandHandler handler);

  std::vector<AppPlugin> plugins_;
  SetupHook setup_hook_;
  std::vector<WindowEventHook> window_event_hooks_;
  std::shared_ptr<const PageLoadHook> page_load_hook_;
  CommandHandler command_handler_;
  std::string invoke_key_;
};

AppBuilder new_app_builder();
// Removes every plugin of the same name already listed, then appends the new one.
AppBuilder add_plugin(AppBuilder builder, AppPlugin plugin);
AppBuilder set_setup_hook(AppBuilder builder, SetupHook hook);
AppBuilder add_window_event_hook(AppBuilder builder, WindowEventHook hook);
AppBuilder set_page_load_hook(AppBuilder builder, PageLoadHook hook);
AppBuilder set_command_handler(AppBuilder builder, CommandHandler handler);

// Everything compiled in that the application runs with.
struct BuiltInContext {
  AppSettings settings;
  AppIdentity identity;
  std::shared_ptr<const Assets> assets;
  std::optional<IconBitmap> default_window_icon;
  std::optional<IconBitmap> app_icon;
  std::optional<IconBitmap> tray_icon;
  std::shared_ptr<CommandAuthority> authority;
  std::vector<std::string_view> plugin_page_scripts;
};

// Creates the configured windows, calls the setup hook once and runs the event loop on the
// calling thread. It ends the process itself when the application exits, so it returns
// only an error: the application could not be built at all.
PlatformError run_app(AppBuilder builder, BuiltInContext context);

// Asks the application to exit with the code once the current event is handled.
void exit_app(const AppRef& app, int code);

const AppSettings& app_settings(const AppRef& app);
const AppIdentity& app_identity(const AppRef& app);
std::optional<IconBitmap> app_default_icon(const AppRef& app);

// Adds a plugin to the running application and runs its registration.
Result<void> register_plugin(const AppRef& app, AppPlugin plugin);

}  // namespace hostkit
