/*
 * Assembles the client from compiled-in constants: the settings, identity and icon functions feed
 * build_context, assemble_builder registers the plugins and hooks, and run hands both to the
 * framework. build_context also turns the access manifests and the grants for the maker's host
 * into the command authority that decides which commands page scripts may call. handle_command
 * answers the one application command, greet, and nothing here keeps state between calls.
 */
#include "lib.hpp"

#include <fmt/format.h>

#include "access/grants.hpp"
#include "access/manifests.hpp"
#include "build_config.hpp"
#include "built_in_assets_data.hpp"
#include "default_window_icon.hpp"
#include "hostkit/command_args.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/page_scripts.hpp"
#include "main_window.hpp"
#include "page_load.hpp"
#include "setup.hpp"
#include "window_event.hpp"

namespace quorvane {
namespace {

constexpr char PRODUCT_NAME[] = "Quorvane";
constexpr char VERSION_TEXT[] = "1.2.5";
constexpr char SHORT_NAME[] = "qvrn";
constexpr char START_PATH[] = "/qvrn/client/login.php";
// Serves both as the command name handle_command answers and as the command name it passes when
// reading the argument.
constexpr char GREET[] = "greet";

}  // namespace

// The window starts hidden, fixed in size and not maximizable. handle_setup then centres and shows
// it, and the page-load hook turns on maximizing and resizing once a game server page loads.
hostkit::WindowSettings main_window_settings() {
  // A built-in text that does not parse is a defect of the build itself.
  auto start = hostkit::value_or_stop(
      hostkit::parse_url(fmt::format("https://{}{}", build::MAKER_HOST, START_PATH)));
  return hostkit::WindowSettings{
      .label = std::string(MAIN_WINDOW_LABEL),
      .start_url = hostkit::ExternalUrl{std::move(start)},
      .title = PRODUCT_NAME,
      .width = 600.0,
      .height = 430.0,
      .center = false,
      .resizable = false,
      .maximizable = false,
      .minimizable = true,
      .closable = true,
      .fullscreen = false,
      .focus = true,
      .transparent = false,
      .maximized = false,
      .visible = false,
      .decorations = true,
      .always_on_bottom = false,
      .always_on_top = false,
      .visible_on_all_workspaces = false,
      .content_protected = false,
      .skip_taskbar = false,
      .theme = hostkit::Theme::dark,
      .title_bar_style = hostkit::TitleBarStyle::visible,
      .hidden_title = false,
      .accept_first_mouse = false,
      .shadow = true,
      .incognito = false,
      .zoom_hotkeys_enabled = false,
      .drag_drop_enabled = true,
  };
}

hostkit::AppSettings app_settings() {
  hostkit::AppSettings settings;
  settings.product_name = PRODUCT_NAME;
  settings.version = VERSION_TEXT;
  settings.identifier = fmt::format("{}.{}", SHORT_NAME, build::MAKER_DOMAIN);
  // This is the only window, so windows.front() in site_base_url is this one.
  settings.windows.push_back(main_window_settings());
  settings.global_script_api = true;
  settings.frontend_dist = "../src";
  settings.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  return settings;
}

hostkit::AppIdentity app_identity() {
  return hostkit::AppIdentity{
      .name = PRODUCT_NAME,
      .version = hostkit::value_or_stop(hostkit::parse_version(VERSION_TEXT)),
      .authors = build::MAKER_DOMAIN,
      .description = PRODUCT_NAME,
      .short_name = SHORT_NAME,
  };
}

hostkit::IconBitmap default_window_icon() {
  // 32 × 32 pixels at four bytes each is 4096, the size of DEFAULT_WINDOW_ICON_RGBA.
  return hostkit::IconBitmap{.width = DEFAULT_WINDOW_ICON_SIZE,
                             .height = DEFAULT_WINDOW_ICON_SIZE,
                             .rgba = DEFAULT_WINDOW_ICON_RGBA};
}

hostkit::AppBuilder assemble_builder() {
  // Each call takes the builder by value and returns the new one, so every step must assign the
  // result back.
  hostkit::AppBuilder builder = hostkit::new_app_builder();
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_notification_plugin());
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_positioner_plugin());
  builder = hostkit::set_setup_hook(std::move(builder), handle_setup);
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_dialog_plugin());
  builder = hostkit::add_window_event_hook(std::move(builder), handle_window_event);
  builder = hostkit::set_page_load_hook(std::move(builder), handle_page_load);
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_shell_plugin());
  builder = hostkit::set_command_handler(std::move(builder), handle_command);
  return builder;
}

hostkit::BuiltInContext build_context() {
  hostkit::AppSettings settings = app_settings();
  hostkit::AppIdentity identity = app_identity();
  hostkit::AccessManifests manifests = build_access_manifests();
  // Grants that do not compile for this host stop the program before run_app is reached.
  hostkit::CommandGrants grants = hostkit::value_or_stop(build_command_grants(build::MAKER_HOST));
  auto authority =
      hostkit::new_command_authority(std::move(manifests), form_access_tables(std::move(grants)));
  // No app or tray icon is given, and create_tray draws the tray image from the default window
  // icon instead.
  return hostkit::BuiltInContext{
      .settings = std::move(settings),
      .identity = std::move(identity),
      .assets = make_built_in_assets(),
      .default_window_icon = default_window_icon(),
      .app_icon = std::nullopt,
      .tray_icon = std::nullopt,
      .authority = std::move(authority),
      .plugin_page_scripts = {hostkit::plugin_page_scripts().begin(),
                              hostkit::plugin_page_scripts().end()},
  };
}

bool handle_command(hostkit::CommandCall call) {
  // Returning false leaves the call to the bridge, while true means a reply has been sent.
  if (hostkit::command_name(call) != GREET) return false;
  auto name = hostkit::read_command_arg(call, GREET, "name");
  if (!name) {
    // A missing or unreadable name argument is answered with the read error instead of a value.
    hostkit::reply_result(call, std::unexpected(name.error()));
  } else {
    hostkit::reply_value(call, hostkit::format_text("{}", *name));
  }
  return true;
}

void run() {
  hostkit::AppBuilder builder = assemble_builder();
  hostkit::BuiltInContext context = build_context();
  // run_app gives back a PlatformError when it returns, and that is always turned into a fatal
  // stop with its description.
  hostkit::PlatformError error = hostkit::run_app(std::move(builder), std::move(context));
  hostkit::fatal_stop("error while running the application: " + hostkit::debug_description(error));
}

}  // namespace quorvane
