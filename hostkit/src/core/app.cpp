/*
 * Builds the running application from a builder and its context, publishes it as the process's
 * current application, registers its plugins, and later runs its loop stages. run_app calls
 * build_app on the calling thread, posts start_app to the loop so the windows and the setup hook
 * run once the loop runs, and calls finish_app after run_loop returns. The static `current` is
 * guarded by its own mutex, while plugins, windows, exit clean-ups and the exit code are guarded
 * by the application's mutex.
 */
#include "hostkit/app.hpp"

#include <fmt/format.h>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/app_runtime.hpp"
#include "core/bridge.hpp"
#include "core/dispatch.hpp"
#include "core/fatal_stop.hpp"
#include "core/page_api.hpp"
#include "hostkit/fatal.hpp"

namespace hostkit {
namespace core {
namespace {

// Guards only `current`; current_app copies the pointer under it, so callers keep the application
// alive after the lock is released.
std::mutex current_mutex;
std::shared_ptr<AppState> current;

// An external URL is used as it stands; a built-in path is joined to the backend's local address,
// dropping one slash where both sides have one, so a base ending in "/" plus "/index.html" gives a
// single slash.
std::string start_address(const StartUrl& start) {
  if (const auto* external = std::get_if<ExternalUrl>(&start)) return external->url.text();
  std::string base = backend::local_address();
  const std::string& path = std::get<BuiltInPath>(start).path;
  if (base.ends_with('/') && path.starts_with('/')) base.pop_back();
  return base + path;
}

// create_directories reports no error when the folder already exists, so a repeated start reuses
// the same profile folder of the identifier.
Result<std::filesystem::path> make_profile_dir(const AppSettings& settings) {
  std::filesystem::path dir = backend::user_data_dir() / settings.identifier;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    return platform_error(fmt::format("cannot create the web engine profile folder {}: {}",
                                      dir.string(), error.message()));
  }
  return dir;
}

// Every page runs the page API first, then the backend's transport, then the plugins'.
std::vector<std::string> page_scripts(const AppState& app) {
  std::vector<std::string> scripts{render_page_api_script(app.invoke_key)};
  if (std::string transport = backend::transport_script(); !transport.empty()) {
    scripts.push_back(std::move(transport));
  }
  for (std::string_view script : app.context.plugin_page_scripts) scripts.emplace_back(script);
  return scripts;
}

// Creates windows in settings order and stops at the first backend failure; windows created before
// it stay listed. The backend call runs outside the lock, and each window's weak `app` is taken
// from current_app, which build_app has already published.
Result<void> create_windows(AppState& app, const std::filesystem::path& profile_dir) {
  for (const WindowSettings& settings : app.context.settings.windows) {
    backend::WindowCreation creation{.settings = &settings,
                                     .start_address = start_address(settings.start_url),
                                     .profile_dir = profile_dir,
                                     .page_scripts = page_scripts(app),
                                     .icon = app.context.default_window_icon};
    auto id = backend::create_window(creation);
    if (!id) return std::unexpected(id.error());
    auto window = std::make_shared<WindowState>();
    window->app = current_app();
    window->label = settings.label;
    window->id = *id;
    std::lock_guard lock(app.mutex);
    app.windows.push_back(std::move(window));
  }
  return {};
}

}  // namespace

// window_event_hooks is filled once in build_app and read here without the application's lock.
void for_each_window_hook(AppState& app, const std::shared_ptr<WindowState>& window,
                          const WindowNotice& notice) {
  AppWindow handle(window);
  for (const WindowEventHook& hook : app.window_event_hooks) hook(handle, notice);
}

std::shared_ptr<AppState> current_app() {
  std::lock_guard lock(current_mutex);
  return current;
}

// Linear search under the lock; null when no listed window has the id, for example after
// window_destroyed has removed it.
std::shared_ptr<WindowState> window_by_id(const AppState& app, backend::WindowId id) {
  std::lock_guard lock(app.mutex);
  for (const auto& window : app.windows) {
    if (window->id == id) return window;
  }
  return nullptr;
}

void service_missing(std::string_view service_name, std::source_location where) {
  fatal_stop(fmt::format("state not managed for {}: the service was requested before its "
                         "plugin registered it",
                         service_name),
             where);
}

Result<std::shared_ptr<AppState>> build_app(AppBuilder builder, BuiltInContext context) {
  // Marks the calling thread as the loop thread before the backend is initialized.
  backend::mark_loop_thread();
  auto initialized =
      backend::initialize(backend::LoopStart{.identifier = context.settings.identifier,
                                             .product_name = context.settings.product_name,
                                             .assets = context.assets});
  if (!initialized) return std::unexpected(initialized.error());

  if (context.assets) context.assets->setup();
  // Without tables of its own the application grants no framework or plugin command.
  if (!context.authority) context.authority = new_command_authority({}, {});
  auto app = std::make_shared<AppState>();
  app->context = std::move(context);
  app->setup_hook = builder.setup_hook();
  app->window_event_hooks = builder.window_event_hooks();
  app->page_load_hook = builder.page_load_hook();
  app->command_handler = builder.command_handler();
  app->invoke_key = builder.invoke_key();
  app->command_groups = core_command_groups();
  {
    // Published before any plugin registers, so on_register and anything it calls through
    // current_app already see this application.
    std::lock_guard lock(current_mutex);
    current = app;
  }
  AppRef handle(app);
  // Walks a copy of the builder's plugins; each plugin is listed only after its on_register
  // succeeds. The first failure ends the build, leaving the earlier plugins listed and this
  // application still current.
  for (AppPlugin& plugin : std::vector<AppPlugin>(builder.plugins())) {
    if (plugin.on_register) {
      auto registered = plugin.on_register(handle);
      if (!registered) return std::unexpected(registered.error());
    }
    std::lock_guard lock(app->mutex);
    app->plugins.push_back(std::move(plugin));
  }
  return app;
}

void start_app(AppState& app) {
  auto profile_dir = make_profile_dir(app.context.settings);
  if (!profile_dir) fatal_stop("Failed to setup app: " + profile_dir.error().text);
  auto created = create_windows(app, *profile_dir);
  if (!created) fatal_stop("Failed to setup app: " + created.error().text);
  if (!app.setup_hook) return;
  // The setup hook receives a handle built from current_app, not from `app`.
  auto set_up = app.setup_hook(AppRef(current_app()));
  if (!set_up) fatal_stop("Failed to setup app: " + set_up.error().text);
}

// Copies the plugins and windows and takes the exit clean-ups under the lock, then runs them
// outside it so that hooks may lock the application themselves. Order: plugin exit hooks in
// registration order, then the clean-ups (moved out, so each runs once), then live windows are
// hidden.
void clean_up_at_exit(AppState& app) {
  AppRef handle(current_app());
  std::vector<AppPlugin> plugins;
  std::vector<std::function<void()>> cleanups;
  std::vector<std::shared_ptr<WindowState>> windows;
  {
    std::lock_guard lock(app.mutex);
    plugins = app.plugins;
    cleanups = std::move(app.exit_cleanups);
    windows = app.windows;
  }
  for (const AppPlugin& plugin : plugins) {
    if (plugin.on_exit) plugin.on_exit(handle);
  }
  for (const auto& cleanup : cleanups) cleanup();
  for (const auto& window : windows) {
    if (window->alive) (void)backend::hide_window(window->id);  // best effort on the way out
  }
}

void finish_app(AppState& app) {
  // A fatal stop raised during the loop unwinds here instead of running the exit hooks.
  if (fatal_stop_pending()) throw FatalStop{};
  clean_up_at_exit(app);
  int code = 0;
  {
    std::lock_guard lock(app.mutex);
    code = app.exit_code.value_or(0);
  }
  // std::_Exit flushes no stdio buffers, so both streams are flushed first.
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still block in message boxes; end without running destructors.
  std::_Exit(code);
}

}  // namespace core

PlatformError run_app(AppBuilder builder, BuiltInContext context) {
  auto app = core::build_app(std::move(builder), std::move(context));
  if (!app) return app.error();
  std::shared_ptr<core::AppState> state = *app;
  // The captured pointer keeps the state alive until the posted start has run.
  backend::post_to_loop([state] {
    core::deliver(core::CallbackKind::loop_dispatched, [state] { core::start_app(*state); });
  });
  backend::run_loop();
  // finish_app never returns, so run_app reaches no end of its own after a successful build.
  core::finish_app(*state);
}

void exit_app(const AppRef& app, int code) {
  {
    std::lock_guard lock(app.state()->mutex);
    // The first exit code wins; later calls keep it but still ask the loop to quit.
    if (!app.state()->exit_code) app.state()->exit_code = code;
  }
  backend::quit_loop();
}

const AppSettings& app_settings(const AppRef& app) { return app.state()->context.settings; }

const AppIdentity& app_identity(const AppRef& app) { return app.state()->context.identity; }

std::optional<IconBitmap> app_default_icon(const AppRef& app) {
  return app.state()->context.default_window_icon;
}

// Runs on the loop; on_register runs before any plugin of the same name is removed, so on failure
// the old one stays. On success the new plugin replaces any of that name and goes to the end of
// the list.
Result<void> register_plugin(const AppRef& app, AppPlugin plugin) {
  return core::on_loop([&]() -> Result<void> {
    if (plugin.on_register) {
      auto registered = plugin.on_register(app);
      if (!registered) return registered;
    }
    std::lock_guard lock(app.state()->mutex);
    std::erase_if(app.state()->plugins,
                  [&](const AppPlugin& held) { return held.name == plugin.name; });
    app.state()->plugins.push_back(std::move(plugin));
    return {};
  });
}

}  // namespace hostkit
