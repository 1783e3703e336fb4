// The setup hook: window `main` centred and shown, then the tray icon with the game menu.
#include "setup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.hpp"
#include "client_app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/tray.hpp"
#include "lib.hpp"
#include "stderr_capture.hpp"
#include "tray.hpp"

namespace {

namespace headless = hostkit::headless;

// 600 x 430 with this frame is 615 x 469 outside; on 1366 x 768 the centre is (376, 150).
void small_desktop() {
  // A single 1366 x 768 monitor at the origin with scale 1.0, so logical and physical pixels
  // match.
  headless::set_monitors({hostkit::Monitor{"laptop", {0, 0}, {1366, 768}, 1.0}});
  // The frame adds 15 x 39 to the 600 x 430 inner size. (1366 − 615) / 2 = 375.5 and (768 − 469) /
  // 2 = 149.5, and the expected position takes these as 376 and 150.
  headless::set_frame_extent({15, 39});
}

// Runs the real setup hook and checks what it leaves behind: main shown and centred, and a tray
// icon with its tooltip, image and menu.
TEST(ClientSetup, CentresAndShowsTheWindowAndBuildsTheTray) {
  headless::reset();
  small_desktop();
  auto app = test::start_client();

  ASSERT_FALSE(headless::loop_stopped_by_fatal_stop());
  const headless::WindowRecord* window = headless::window("main");
  EXPECT_TRUE(window->visible);
  // The braces are wrapped in parentheses so EXPECT_EQ does not split them into two macro
  // arguments.
  EXPECT_EQ(window->position, (hostkit::PhysicalPosition{376, 150}));

  auto tray = headless::tray("tray");
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->tooltip, "Quorvane");
  // The tray image must be the default window icon's pixels as a 32 x 32 RGBA image.
  hostkit::IconBitmap icon = quorvane::default_window_icon();
  EXPECT_EQ(tray->image,
            (hostkit::RgbaImage{
                .width = 32, .height = 32, .rgba = {icon.rgba.begin(), icon.rgba.end()}}));
  // The menu does not open on a left click; the tray tests show that a left release brings the
  // window back instead.
  EXPECT_FALSE(tray->menu_on_left_click);

  // An entry's id and label, and whether it is a toggle with a check mark.
  struct Line {
    std::string id, label;
    bool check_mark;
  };
  // The expected menu in display order. Only mute is a toggle, and labels are compared as raw
  // UTF-8 bytes.
  const std::vector<Line> expected{
      {"official_website", "\xe6\xb8\xb8\xe6\x88\x8f\xe5\xae\x98\xe7\xbd\x91", false},
      {"contact_us", "\xe5\xae\xa2\xe6\x9c\x8d\xe4\xb8\xad\xe5\xbf\x83", false},
      {"full_screen", "\xe5\x85\xa8\xe5\xb1\x8f\xe6\xa8\xa1\xe5\xbc\x8f", false},
      {"mute", "\xe9\x9d\x99\xe9\x9f\xb3\xe6\xa8\xa1\xe5\xbc\x8f", true},
      {"refresh", "\xe5\x88\xb7\xe6\x96\xb0", false},
      {"help", "\xe4\xbd\xbf\xe7\x94\xa8\xe5\xb8\xae\xe5\x8a\xa9", false},
      {"quit", "\xe9\x80\x80\xe5\x87\xba", false},
  };
  ASSERT_TRUE(tray->menu.has_value());
  ASSERT_EQ(tray->menu->size(), expected.size());
  for (std::size_t at = 0; at < expected.size(); ++at) {
    const headless::MenuEntryRecord& shown = (*tray->menu)[at];
    SCOPED_TRACE(expected[at].id);
    EXPECT_EQ(shown.id, expected[at].id);
    EXPECT_EQ(shown.label, expected[at].label);
    EXPECT_TRUE(shown.enabled);
    EXPECT_FALSE(shown.accelerator.has_value());
    EXPECT_EQ(shown.has_check_mark, expected[at].check_mark);
    // No entry starts checked, mute included.
    EXPECT_FALSE(shown.checked);
  }
}

// When the tray icon cannot be created, setup carries on: there is no fatal stop, the window is
// still shown, there is no tray, and the built menu entries are released.
TEST(ClientSetup, ATrayIconThatCannotBeShownIsIgnored) {
  headless::reset();
  headless::fail("create_tray_icon", "no notification area");
  auto app = test::start_client();

  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
  EXPECT_TRUE(headless::window("main")->visible);
  EXPECT_FALSE(headless::tray("tray").has_value());
  EXPECT_EQ(headless::live_menu_entries(), 0u);  // the unused menu went with the setup
}

// Each window operation is failed in turn. Setup must neither stop nor skip the tray, so later
// steps still run after an earlier one fails.
TEST(ClientSetup, CentringAndShowingAreBestEffort) {
  for (const char* operation : {"monitor_of_window", "set_window_position", "show_window"}) {
    SCOPED_TRACE(operation);
    headless::reset();
    headless::fail(operation);
    auto app = test::start_client();
    EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
    EXPECT_TRUE(headless::tray("tray").has_value());
  }
}

// ----- start-up that ends the program ------------------------------------------------------

struct StartFailure {
  // Case name, used as the suffix of the parameterised test name.
  const char* name;
  // Headless operation to fail with "cannot make it", or null when the case changes the context
  // instead.
  const char* failing_operation;  // or nothing
  // Optional change to the built context before start, or null when a failing operation is enough.
  void (*prepare)(hostkit::BuiltInContext&);
  // Source path expected in the fatal report. It is empty for the menu cases, whose message comes
  // from the setup error.
  const char* module;
  const char* message;
  // Whether main is expected visible and centred before the stop, that is, whether the failure
  // comes after the window step.
  bool window_shown;
};

// A missing main stops before anything is shown. The three menu-building failures and the missing
// default icon stop after the window is shown and centred.
const StartFailure START_FAILURES[] = {
    {"main_absent", nullptr,
     [](hostkit::BuiltInContext& context) { context.settings.windows[0].label = "other"; },
     "client/src/main_window.cpp", "window main not found", false},
    {"plain_entry_fails", "create_menu_entry", nullptr, "", "Failed to setup app: cannot make it",
     true},
    {"toggle_entry_fails", "create_toggle_menu_entry", nullptr, "",
     "Failed to setup app: cannot make it", true},
    {"menu_fails", "create_tray_menu", nullptr, "", "Failed to setup app: cannot make it", true},
    {"no_default_icon", nullptr,
     [](hostkit::BuiltInContext& context) { context.default_window_icon.reset(); },
     "client/src/tray.cpp", "the application has no default window icon", true},
};

// Parameterised over START_FAILURES. Each case is run both in-process and as a separate process.
class ClientStartFailure : public ::testing::TestWithParam<StartFailure> {
 protected:
  void SetUp() override {
    headless::reset();
    small_desktop();
    headless::set_user_data_dir(::testing::TempDir());
    // Only the cases that name an operation inject a failure.
    if (GetParam().failing_operation)
      headless::fail(GetParam().failing_operation, "cannot make it");
  }

  // Builds the client's real context and applies the case's prepare step. It reads running because
  // the captureless callables handed to expect_fatal_stop and EXPECT_EXIT cannot reach GetParam().
  static hostkit::BuiltInContext context() {
    hostkit::BuiltInContext built = quorvane::build_context();
    if (running->prepare) running->prepare(built);
    return built;
  }

  // A plain function for run_program. The result of run_app is discarded because the process is
  // expected to end through the fatal stop.
  static void run_client() { (void)hostkit::run_app(test::client_builder(), context()); }

  // Set at the start of each test, before context() is called.
  static inline const StartFailure* running = nullptr;
};

// The stop must come after the steps that precede the failure, and it must leave no tray and no
// live menu entries behind.
TEST_P(ClientStartFailure, StopsAfterWhatCameBefore) {
  running = &GetParam();
  test::expect_fatal_stop(
      [] { ASSERT_TRUE(headless::start_app(test::client_builder(), context())); },
      {GetParam().module, GetParam().message});
  if (GetParam().window_shown) {
    EXPECT_TRUE(headless::window("main")->visible);
    EXPECT_EQ(headless::window("main")->position, (hostkit::PhysicalPosition{376, 150}));
  }
  EXPECT_FALSE(headless::tray("tray").has_value());
  EXPECT_EQ(headless::live_menu_entries(), 0u);
}

// In the death-test child, run_program runs the client and its status is passed to exit. The child
// must exit with 101, and its output must match the module and message as a regex with anything
// between them.
TEST_P(ClientStartFailure, EndsTheProcessWithStatus101) {
  running = &GetParam();
  EXPECT_EXIT(std::exit(hostkit::run_program(run_client)), ::testing::ExitedWithCode(101),
              std::string(GetParam().module) + ".*" + GetParam().message);
}

// Names each instance after its case, for example a suffix of main_absent.
INSTANTIATE_TEST_SUITE_P(Cases, ClientStartFailure, ::testing::ValuesIn(START_FAILURES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
