/*
 * Checks how AppBuilder combines what is added to it. Each builder function takes the builder by
 * value and returns the updated one, so the tests move it in and assign the result back. Plugins
 * are keyed by name, the setup hook and command handler are replaced, and window event hooks
 * accumulate. The page load hook is held by shared pointer across copies, and every new builder
 * draws its own invoke key.
 */
#include <gtest/gtest.h>

#include <set>

#include "hostkit/app.hpp"

namespace {

// The builder's plugin names, in its order.
std::vector<std::string> plugin_names(const hostkit::AppBuilder& builder) {
  std::vector<std::string> names;
  for (const auto& plugin : builder.plugins()) names.push_back(plugin.name);
  return names;
}

// Adding "dialog" again removes the earlier entry and appends the new one. The order thus goes
// from dialog, shell to shell, dialog, and the last entry has no on_register.
TEST(AppBuilder, ReaddingAPluginNameLeavesOneAtTheEnd) {
  auto builder = hostkit::new_app_builder();
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_dialog_plugin());
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_shell_plugin());
  builder = hostkit::add_plugin(std::move(builder), hostkit::AppPlugin{.name = "dialog"});
  EXPECT_EQ(plugin_names(builder), (std::vector<std::string>{"shell", "dialog"}));
  EXPECT_FALSE(builder.plugins().back().on_register) << "the new plugin replaced the old one";
}

TEST(AppBuilder, ReplacesSingleHooksAndAppendsWindowEventHooks) {
  int called = 0;
  auto builder = hostkit::new_app_builder();
  builder = hostkit::set_setup_hook(std::move(builder), [&](const hostkit::AppRef&) {
    called = 1;
    return hostkit::Result<void>{};
  });
  builder = hostkit::set_setup_hook(std::move(builder), [&](const hostkit::AppRef&) {
    called = 2;
    return hostkit::Result<void>{};
  });
  builder = hostkit::add_window_event_hook(std::move(builder), [](auto&, auto&) {});
  builder = hostkit::add_window_event_hook(std::move(builder), [](auto&, auto&) {});
  builder =
      hostkit::set_command_handler(std::move(builder), [](hostkit::CommandCall) { return false; });
  builder =
      hostkit::set_command_handler(std::move(builder), [](hostkit::CommandCall) { return true; });

  (void)builder.setup_hook()(hostkit::AppRef(nullptr));
  // Only the second setup hook ran, so the first was dropped rather than chained.
  EXPECT_EQ(called, 2);
  EXPECT_EQ(builder.window_event_hooks().size(), 2u);
  hostkit::CommandCall call("x", nlohmann::json(), hostkit::CommandReply([](auto) {}));
  // The kept handler is the second one, the one answering true.
  EXPECT_TRUE(builder.command_handler()(call));
}

// The first hook is watched only through a weak_ptr. It expires only after both the builder and
// its copy have replaced it, which shows copies shared one owner count.
TEST(AppBuilder, SharesOnePageLoadHookAndDropsTheReplacedOne) {
  auto builder = hostkit::new_app_builder();
  builder = hostkit::set_page_load_hook(std::move(builder), [](auto&, auto&) {});
  std::weak_ptr<const hostkit::PageLoadHook> first = builder.page_load_hook();
  auto copy = builder;
  EXPECT_EQ(copy.page_load_hook(), builder.page_load_hook()) << "copies share the hook";
  copy = hostkit::set_page_load_hook(std::move(copy), [](auto&, auto&) {});
  builder = hostkit::set_page_load_hook(std::move(builder), [](auto&, auto&) {});
  EXPECT_TRUE(first.expired());
}

// Each key must be 20 characters, all from the 85-character Z85 alphabet; 20 Z85 characters encode
// 16 bytes. Sixteen builders giving sixteen distinct keys shows the key is drawn per builder, not
// fixed.
TEST(AppBuilder, DrawsA20CharacterZ85InvokeKeyPerBuilder) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    std::string key = hostkit::new_app_builder().invoke_key();
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 16u) << "keys come from the OS random source";
}

}  // namespace
