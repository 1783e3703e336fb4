// Shortcuts that a page registers through the bridge, beside the client's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hostkit/shortcut.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "plugin_calls.hpp"

namespace {

namespace headless = hostkit::headless;
using nlohmann::json;

// Every test starts with f11 held by the application and only the three global-shortcut commands
// granted to window main, so the page reaches the plugin through just these.
class PageShortcuts : public test::PluginCallTest {
 protected:
  void SetUp() override {
    PluginCallTest::SetUp();
    // The application's own shortcut, as the page-load hook registers it.
    std::string_view own[] = {"f11"};
    // The handler set for f11 ignores every report, so f11 serves only as a chord the page does
    // not own.
    auto setup = hostkit::add_key_chords(hostkit::new_shortcut_setup(), own);
    ASSERT_TRUE(setup);
    start(hostkit::build_shortcut_plugin(hostkit::set_chord_handler(*setup, [](auto&&...) {})),
          {"plugin:global-shortcut|register", "plugin:global-shortcut|unregister",
           "plugin:global-shortcut|is_registered"});
  }

  // Prefixes the plugin's command group, so call("register", ...) sends
  // plugin:global-shortcut|register.
  hostkit::CommandAnswer call(const std::string& command, nlohmann::json args) {
    return PluginCallTest::call("plugin:global-shortcut|" + command, std::move(args));
  }
};

TEST_F(PageShortcuts, PressesOfAPageShortcutRunThePagesCallback) {
  ASSERT_EQ(call("register", {{"shortcuts", {"ctrl+k"}}, {"handler", 9}}), json(nullptr));
  // The query spells Ctrl+K yet matches the chord registered as ctrl+k, so chords are compared
  // after parsing, not as text.
  EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+K"}}), json(true));

  headless::press_chord(*hostkit::parse_key_chord("ctrl+k"));
  const auto& scripts = headless::window("main")->view.scripts_run;
  ASSERT_FALSE(scripts.empty());
  // A press becomes one script on the page, carrying the handler id 9 given at register, the chord
  // in its lowercase form and the phase Pressed.
  EXPECT_EQ(
      scripts.front(),
      R"(window.__HOSTKIT_INTERNALS__.runCallback(9, {"shortcut":"ctrl+k","state":"Pressed"});)");

  ASSERT_EQ(call("unregister", {{"shortcuts", {"ctrl+k"}}}), json(nullptr));
  EXPECT_EQ(call("is_registered", {{"shortcut", "ctrl+k"}}), json(false));
}

// A page's handler reports to a callback id of its document, which the next one reuses.
TEST_F(PageShortcuts, APagesShortcutsGoWithItsDocument) {
  const auto ctrl_k = *hostkit::parse_key_chord("ctrl+k");
  ASSERT_EQ(call("register", {{"shortcuts", {"ctrl+k"}}, {"handler", 9}}), json(nullptr));
  headless::press_chord(ctrl_k);
  headless::release_chord(ctrl_k);
  headless::pump(std::chrono::milliseconds(50));  // the release is reported from a thread
  const auto& scripts = headless::window("main")->view.scripts_run;
  // Press and release each ran one callback script.
  ASSERT_EQ(scripts.size(), 2u);

  // Pressed in one document, released in the next: the release is not the next one's.
  headless::press_chord(ctrl_k);
  ASSERT_EQ(scripts.size(), 3u);
  // Navigation drops the page's chords, so the release of a chord pressed before it runs no script
  // in the new document.
  headless::navigate("main", "https://game.example/next");
  headless::release_chord(ctrl_k);
  headless::pump(std::chrono::milliseconds(50));
  EXPECT_EQ(scripts.size(), 3u);

  // After navigation the page's chord is unregistered and only the application's f11 remains on
  // the desktop.
  EXPECT_EQ(call("is_registered", {{"shortcut", "ctrl+k"}}), json(false));
  EXPECT_THAT(headless::registered_chords(),
              ::testing::ElementsAre(*hostkit::parse_key_chord("f11")));
  // The new document may take the chord for itself; the application keeps its own.
  EXPECT_EQ(call("register", {{"shortcuts", {"ctrl+k"}}, {"handler", 9}}), json(nullptr));
  EXPECT_EQ(call("is_registered", {{"shortcut", "f11"}}), json(true));
}

TEST_F(PageShortcuts, ThePageCannotTakeOrReleaseTheApplicationsShortcuts) {
  EXPECT_EQ(call("is_registered", {{"shortcut", "f11"}}), json(true));
  // f11 belongs to the application, so register reports it as taken and unregister as not
  // registered by this page, and f11 stays registered.
  EXPECT_EQ(call("register", {{"shortcuts", {"f11"}}, {"handler", 3}}),
            hostkit::CommandAnswer(std::unexpected("the shortcut f11 is already registered")));
  EXPECT_EQ(call("unregister", {{"shortcuts", {"f11"}}}),
            hostkit::CommandAnswer(std::unexpected("the shortcut f11 was not registered here")));
  EXPECT_EQ(call("is_registered", {{"shortcut", "f11"}}), json(true));
}

TEST_F(PageShortcuts, BadArgumentsAreAnsweredWithErrors) {
  // Rejected in turn: shortcuts given as a string instead of an array, an unknown modifier, a
  // negative handler and a handler of 1e30.
  EXPECT_FALSE(call("register", {{"shortcuts", "ctrl+k"}, {"handler", 9}}));
  EXPECT_FALSE(call("register", {{"shortcuts", {"hyper+k"}}, {"handler", 9}}));
  EXPECT_FALSE(call("register", {{"shortcuts", {"ctrl+k"}}, {"handler", -1}}));
  EXPECT_FALSE(call("register", {{"shortcuts", {"ctrl+k"}}, {"handler", 1e30}}));
  // is_registered needs a text shortcut, not a number.
  EXPECT_FALSE(call("is_registered", {{"shortcut", 5}}));
  // The desktop refuses ctrl+j, so register fails with the shortcut named in its error and leaves
  // ctrl+j unregistered.
  headless::refuse_chord(*hostkit::parse_key_chord("ctrl+j"));
  auto refused = call("register", {{"shortcuts", {"ctrl+j"}}, {"handler", 9}});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), ::testing::HasSubstr("cannot register the shortcut ctrl+j"));
  EXPECT_EQ(call("is_registered", {{"shortcut", "ctrl+j"}}), json(false));
}

}  // namespace
