/*
 * Tests the positioner and shell plugins through the command bridge, each after granting window
 * main one command. Positioner cases set one monitor and a window size on the headless desktop,
 * then check where move_window puts the window. Shell cases check which addresses reach a launched
 * xdg-open and which are refused before any launch. Injected failures of desktop operations come
 * back as the command's error text.
 */
#include <gtest/gtest.h>

#include "hostkit_headless/launches.hpp"
#include "plugin_calls.hpp"

namespace {

namespace headless = hostkit::headless;
using nlohmann::json;

class PositionerCommands : public test::PluginCallTest {};

TEST_F(PositionerCommands, MovesTheCallersWindowToEachScreenPosition) {
  // One monitor left of the origin, 1366 by 768; with the inner size 615 by 469 the right edge is
  // x = -1366 + 1366 - 615 = -615 and the bottom is y = 768 - 469 = 299.
  headless::set_monitors({hostkit::Monitor{.position = {-1366, 0}, .size = {1366, 768}}});
  start(hostkit::new_positioner_plugin(), {"plugin:positioner|move_window"});
  headless::mutable_window("main")->position = {-1000, 10};
  headless::mutable_window("main")->inner_width = 615;
  headless::mutable_window("main")->inner_height = 469;
  struct Case {
    int position;
    hostkit::PhysicalPosition expected;
  };
  // The middle values match halves in whole pixels: x = -683 - 307 = -990 and y = 384 - 234 = 150.
  const Case cases[] = {
      {0, {-1366, 0}},  {1, {-615, 0}},    {2, {-1366, 299}}, {3, {-615, 299}}, {4, {-990, 0}},
      {5, {-990, 299}}, {6, {-1366, 150}}, {7, {-615, 150}},  {8, {-990, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ASSERT_EQ(call("plugin:positioner|move_window", {{"position", c.position}}), json(nullptr));
    EXPECT_EQ(headless::window("main")->position, c.expected);
  }
}

TEST_F(PositionerCommands, TrayAndUnknownPositionsAreErrors) {
  start(hostkit::new_positioner_plugin(), {"plugin:positioner|move_window"});
  // Positions 9 to 14 all get the same tray error.
  for (int tray = 9; tray <= 14; ++tray) {
    EXPECT_EQ(call("plugin:positioner|move_window", {{"position", tray}}),
              hostkit::CommandAnswer(std::unexpected("the tray icon's position is unknown")));
  }
  // Out of range, fractional, too large and string positions are all errors.
  for (json bad : {json(15), json(-1), json(2.5), json(1e30), json("8")}) {
    EXPECT_FALSE(call("plugin:positioner|move_window", {{"position", bad}})) << bad;
  }
  headless::fail("monitor_of_window", "no monitor");
  EXPECT_EQ(call("plugin:positioner|move_window", {{"position", 8}}),
            hostkit::CommandAnswer(std::unexpected("no monitor")));
}

class ShellCommands : public test::PluginCallTest {};

TEST_F(ShellCommands, OpensOnlyWebMailAndPhoneAddressesInTheBrowser) {
  start(hostkit::new_shell_plugin(), {"plugin:shell|open"});
  struct Case {
    const char* address;
    bool opens;
  };
  // Lowercase http, https, mailto and tel addresses open; a file URL, a bare path, an option-like
  // text, a javascript URL, an uppercase scheme and an https address with nothing after it are
  // refused.
  const Case cases[] = {
      {"https://www.velmora.example/qvrn/", true},
      {"http://example.org/a?b=c", true},
      {"mailto:help@velmora.example", true},
      {"tel:+861234", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"HTTPS://shout.example/", false},
      {"https://", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Clears earlier launches so each case sees only its own.
    headless::forget_launches();
    auto answer = call("plugin:shell|open", {{"path", c.address}});
    EXPECT_EQ(answer.has_value(), c.opens);
    if (c.opens) {
      EXPECT_EQ(headless::launched_programs(),
                (std::vector<headless::LaunchedProgram>{{"xdg-open", {c.address}}}));
    } else {
      EXPECT_TRUE(headless::launched_programs().empty());
    }
  }
}

TEST_F(ShellCommands, RefusesAChosenProgramAndReportsALaunchFailure) {
  start(hostkit::new_shell_plugin(), {"plugin:shell|open"});
  EXPECT_EQ(
      call("plugin:shell|open", {{"path", "https://a.example/"}, {"with", "firefox"}}),
      hostkit::CommandAnswer(std::unexpected("opening with a chosen program is not allowed")));
  // A null with is accepted as no program chosen.
  EXPECT_TRUE(call("plugin:shell|open", {{"path", "https://a.example/"}, {"with", nullptr}}));
  headless::fail("launch_program", "xdg-open not found");
  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://a.example/"}}),
            hostkit::CommandAnswer(std::unexpected("xdg-open not found")));
}

}  // namespace
