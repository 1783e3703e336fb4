// Centre placement: each half on its own, in 32-bit signed pixels, never clamped.
#include "hostkit/positioner.hpp"

#include <gtest/gtest.h>

#include "headless_app.hpp"
#include "hostkit_headless/desktop.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::PhysicalPosition;

// A monitor is given by name, origin, size and scale. The inner size is logical, and the frame is
// the physical extent added around it. The start position is where the window sits before
// centring, and expected is the outer corner after it.
struct CentreCase {
  const char* name;
  hostkit::Monitor monitor;
  double inner_width, inner_height;  // logical
  hostkit::PhysicalSize frame;
  PhysicalPosition start;  // where the window is, on the monitor
  PhysicalPosition expected;
};

const CentreCase CENTRE_CASES[] = {
    // Halving the differences would give (375, 149).
    {"halves rounded one by one",
     {"m", {0, 0}, {1366, 768}, 1.0},
     600,
     430,
     {15, 39},
     {0, 0},
     {376, 150}},
    {"larger than its monitor",
     {"m", {0, 0}, {800, 600}, 1.0},
     1000,
     700,
     {0, 0},
     {0, 0},
     {-100, -50}},
    {"monitor left of the primary",
     {"m", {-1920, 0}, {1920, 1080}, 1.0},
     600,
     430,
     {15, 39},
     {-1000, 100},
     {-1267, 306}},
    {"physical pixels at scale 1.5",
     {"m", {0, 0}, {2560, 1440}, 1.5},
     600,
     430,
     {0, 0},
     {0, 0},
     {830, 398}},
};

class CentrePlacement : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentrePlacement, MovesTheOuterCornerToTheCentre) {
  const CentreCase& c = GetParam();
  headless::reset();
  headless::set_monitors({c.monitor});
  headless::set_frame_extent(c.frame);
  auto app = test::start(hostkit::new_app_builder(), test::minimal_context());
  // The inner size and position are set directly in the headless record, after start has created
  // the window.
  headless::WindowRecord* record = headless::mutable_window("main");
  record->inner_width = c.inner_width;
  record->inner_height = c.inner_height;
  record->position = c.start;

  auto window = hostkit::find_window(app, "main");
  ASSERT_TRUE(window.has_value());
  EXPECT_TRUE(hostkit::place_window(*window, hostkit::WindowPlacement::center).has_value());
  EXPECT_EQ(headless::window("main")->position, c.expected);
}

// Test names may hold only letters, digits and underscores, so any other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, CentrePlacement, ::testing::ValuesIn(CENTRE_CASES),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& c : name) {
                             // The cast keeps std::isalnum away from negative char values, which
                             // it does not accept.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Each of the three backend steps is failed in turn. The placement answers that step's text and
// the window stays at 7, 9. The desktop is reset for each step, so an earlier failure does not
// carry over.
TEST(CentrePlacementFailure, LeavesTheWindowWhereItWas) {
  for (const char* operation : {"monitor_of_window", "window_outer_size", "set_window_position"}) {
    SCOPED_TRACE(operation);
    headless::reset();
    auto app = test::start(hostkit::new_app_builder(), test::minimal_context());
    headless::mutable_window("main")->position = {7, 9};
    headless::fail(operation, "not today");

    auto placed =
        hostkit::place_window(*hostkit::find_window(app, "main"), hostkit::WindowPlacement::center);
    ASSERT_FALSE(placed.has_value());
    EXPECT_EQ(placed.error().text, "not today");
    EXPECT_EQ(headless::window("main")->position, (PhysicalPosition{7, 9}));
  }
}

}  // namespace
