/*
 * Checks how the client is assembled at start-up, without running its setup. assemble_builder
 * yields four plugins in a fixed order plus setup, window-event, page-load and command hooks.
 * app_settings and app_identity supply the window table, product metadata and default icon.
 * Starting headless with the setup hook cleared shows window main as it is created and the page
 * scripts every page receives.
 */
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "core/app_state.hpp"
#include "headless_app.hpp"
#include "hostkit/page_scripts.hpp"
#include "lib.hpp"

namespace {

namespace headless = hostkit::headless;

// The plugin order is asserted exactly. Hooks are only checked for presence, apart from there
// being exactly one window-event hook.
TEST(ClientStartUp, RegistersTheFourPluginsAndTheHooksInOrder) {
  hostkit::AppBuilder builder = quorvane::assemble_builder();
  std::vector<std::string> names;
  for (const auto& plugin : builder.plugins()) names.push_back(plugin.name);
  EXPECT_EQ(names, (std::vector<std::string>{"notification", "positioner", "dialog", "shell"}));
  EXPECT_TRUE(builder.setup_hook());
  EXPECT_EQ(builder.window_event_hooks().size(), 1u);
  EXPECT_TRUE(builder.page_load_hook());
  EXPECT_TRUE(builder.command_handler());
}

TEST(ClientConfiguration, MainWindowIsTheOnlyWindowWithItsSettings) {
  hostkit::AppSettings settings = quorvane::app_settings();
  ASSERT_EQ(settings.windows.size(), 1u);
  const hostkit::WindowSettings& main = settings.windows.front();
  EXPECT_EQ(main.label, "main");
  // The start URL is MAKER_HOST followed by the login path. The second check asserts the path on
  // its own.
  EXPECT_EQ(hostkit::start_url_text(main.start_url),
            std::string("https://") + quorvane::build::MAKER_HOST + "/qvrn/client/login.php");
  EXPECT_TRUE(hostkit::start_url_text(main.start_url).ends_with("/qvrn/client/login.php"));
  EXPECT_EQ(main.title, "Quorvane");
  EXPECT_EQ(main.width, 600.0);
  EXPECT_EQ(main.height, 430.0);
  // No fixed position is set; the setup hook is what centres the window.
  EXPECT_FALSE(main.x || main.y);
  EXPECT_FALSE(main.resizable);
  EXPECT_FALSE(main.maximizable);
  EXPECT_TRUE(main.minimizable && main.closable && main.decorations && main.focus);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.fullscreen || main.maximized || main.skip_taskbar || main.incognito);
  EXPECT_FALSE(main.zoom_hotkeys_enabled);
  EXPECT_TRUE(main.drag_drop_enabled);
  EXPECT_EQ(main.theme, hostkit::Theme::dark);

  EXPECT_EQ(settings.product_name, "Quorvane");
  EXPECT_EQ(settings.version, "1.2.5");
  EXPECT_EQ(settings.identifier, std::string("qvrn.") + quorvane::build::MAKER_DOMAIN);
  EXPECT_EQ(settings.frontend_dist, "../src");
  EXPECT_EQ(settings.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_TRUE(settings.plugin_settings.empty());
  // No content security policy is set and prototypes are not frozen.
  EXPECT_FALSE(settings.security.content_security_policy);
  EXPECT_FALSE(settings.security.freeze_prototype);
}

TEST(ClientConfiguration, IdentityAndDefaultIcon) {
  hostkit::AppIdentity identity = quorvane::app_identity();
  EXPECT_EQ(identity.name, "Quorvane");
  // 1.2.5 with empty pre-release and build parts, matching settings.version.
  EXPECT_EQ(identity.version, (hostkit::Version{1, 2, 5, "", ""}));
  EXPECT_EQ(identity.authors, quorvane::build::MAKER_DOMAIN);
  EXPECT_EQ(identity.description, "Quorvane");
  EXPECT_EQ(identity.short_name, "qvrn");
  hostkit::IconBitmap icon = quorvane::default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 bytes of RGBA gives 4096 bytes.
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

class ClientWindow : public test::HeadlessTest {};

TEST_F(ClientWindow, IsCreatedHiddenAt600By430LogicalPixels) {
  struct Case {
    double scale;
    hostkit::PhysicalSize physical;
  };
  for (const Case& c : {Case{1.0, {600, 430}}, Case{1.5, {900, 645}}, Case{2.0, {1200, 860}}}) {
    SCOPED_TRACE(c.scale);
    headless::reset();
    // Each scale starts on a fresh desktop with the same data directory.
    headless::set_user_data_dir(data_dir());
    headless::set_monitors(
        {hostkit::Monitor{.position = {0, 0}, .size = {2560, 1440}, .scale_factor = c.scale}});
    // The setup hook is cleared so the window stays exactly as created: hidden and not centred.
    auto builder = hostkit::set_setup_hook(quorvane::assemble_builder(), nullptr);
    ASSERT_TRUE(headless::start_app(std::move(builder), quorvane::build_context()));
    const auto* main = headless::window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->visible);
    EXPECT_EQ(main->title, "Quorvane");
    EXPECT_FALSE(main->resizable);
    EXPECT_FALSE(main->maximizable);
    EXPECT_EQ(main->view.address,
              std::string("https://") + quorvane::build::MAKER_HOST + "/qvrn/client/login.php");
    EXPECT_EQ(main->inner_physical_size(), c.physical);
    ASSERT_TRUE(main->icon);
    // The pointers are equal, so the window uses the icon's own pixel buffer.
    EXPECT_EQ(main->icon->rgba.data(), quorvane::default_window_icon().rgba.data());
    // The browser profile directory is the data directory joined with the app identifier.
    EXPECT_EQ(main->profile_dir,
              data_dir() / (std::string("qvrn.") + quorvane::build::MAKER_DOMAIN));
  }
}

// The invoke key is read before start_app takes the builder by move.
TEST_F(ClientWindow, EveryPageGetsThePageApiThenThePluginScripts) {
  auto builder = hostkit::set_setup_hook(quorvane::assemble_builder(), nullptr);
  std::string key = builder.invoke_key();
  ASSERT_TRUE(headless::start_app(std::move(builder), quorvane::build_context()));
  const auto& scripts = headless::window("main")->view.page_scripts;
  // Six scripts: the page API first, then the five plugin scripts in plugin_page_scripts order.
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_NE(scripts[0].find("__HOSTKIT_INTERNALS__"), std::string::npos);
  // The page API embeds this run's invoke key as a quoted string.
  EXPECT_NE(scripts[0].find("\"" + key + "\""), std::string::npos) << "the run's invoke key";
  auto plugins = hostkit::plugin_page_scripts();
  EXPECT_TRUE(std::equal(scripts.begin() + 1, scripts.end(), plugins.begin(), plugins.end()));
}

TEST_F(ClientWindow, NoShortcutPluginBeforeTheFirstGamePage) {
  auto builder = hostkit::set_setup_hook(quorvane::assemble_builder(), nullptr);
  auto app = headless::start_app(std::move(builder), quorvane::build_context());
  ASSERT_TRUE(app);
  // The plugin list is read while the state's mutex is held.
  std::lock_guard lock(app->state()->mutex);
  for (const auto& plugin : app->state()->plugins) EXPECT_NE(plugin.name, "global-shortcut");
}

}  // namespace
