// The tray facility on the headless desktop: what an icon shows, when its menu opens, how
// choices and pointer events reach the handlers.
#include "hostkit/tray.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/tray.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::ButtonPhase;
using hostkit::PointerButton;

// Each test starts from a reset headless desktop, an empty log and a freshly started app.
// Table-driven tests call SetUp again at the top of every case to get the same fresh state per
// case.
struct TrayFacility : ::testing::Test {
  void SetUp() override {
    // Reset runs before the app starts, so lookups such as headless::tray(id) see only what this
    // test or case builds.
    headless::reset();
    log.clear();
    // app is an optional that is set here, and every helper dereferences it, so the helpers may
    // run only after SetUp.
    app = test::start(hostkit::new_app_builder(), test::minimal_context());
  }

  // Builds an enabled plain entry labelled "label " plus the id, with no accelerator; id "a" gives
  // "label a", as the first test checks.
  hostkit::MenuEntry entry(std::string id) {
    auto made = hostkit::new_menu_entry(*app, id, "label " + id, true, std::nullopt);
    // ASSERT_TRUE compiles only in functions returning void, so a failed creation is recorded with
    // EXPECT_TRUE instead.
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  // Like entry, but a toggle that starts in the given checked state and always carries the
  // accelerator "Ctrl+M".
  hostkit::ToggleMenuEntry toggle(std::string id, bool checked) {
    auto made = hostkit::new_toggle_menu_entry(*app, id, "label " + id, true, checked, "Ctrl+M");
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  hostkit::TrayMenu menu(std::vector<hostkit::MenuItem> items) {
    auto made = hostkit::new_tray_menu(*app, std::move(items));
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  // An icon whose handlers log what they receive.
  void build(std::string id, std::optional<hostkit::TrayMenu> with_menu,
             bool menu_on_left_click = false) {
    // The id given here is later the key for headless::tray lookups and the prefix of every log
    // line this icon writes.
    hostkit::TraySpec tray_spec = hostkit::new_tray_spec(id);
    // A menu is attached only when one is given; build(..., std::nullopt) makes an icon without
    // one.
    if (with_menu) tray_spec = hostkit::set_tray_menu(std::move(tray_spec), *with_menu);
    // This is set on every build, so icons built here default to false, unlike a bare spec, whose
    // default the first test shows to be true.
    tray_spec = hostkit::set_menu_on_left_click(std::move(tray_spec), menu_on_left_click);
    // The menu handler looks up the desktop's current record of this icon and reads the chosen
    // entry's check state, so the log shows the state as it is when the handler runs, after any
    // flip.
    tray_spec = hostkit::set_tray_menu_handler(
        std::move(tray_spec), [this, id](const hostkit::AppRef&, const hostkit::MenuClick& click) {
          auto shown = headless::tray(id);
          bool checked = false;
          // If several lines share the id, the last one decides. A plain entry, such as "x" in the
          // shared-toggle test, logs " [ ]".
          for (const auto& line : *shown->menu) {
            if (line.id == click.id) checked = line.checked;
          }
          // For example, choosing "mute" in icon "first" right after it was switched on logs
          // "first chose mute [x]".
          log.push_back(id + " chose " + click.id + (checked ? " [x]" : " [ ]"));
        });
    // The pointer handler logs only the event's variant index: a TrayClick logs 0, TrayEnter 1,
    // TrayMove 2 and TrayLeave 3, as the pointer-event test shows.
    tray_spec = hostkit::set_tray_pointer_handler(
        std::move(tray_spec),
        [this, id](const hostkit::AppRef&, const hostkit::TrayPointerEvent& event) {
          log.push_back(id + " pointer " + std::to_string(event.index()));
        });
    // A fatal assertion here returns from build only; the calling test continues unless it checks
    // for the failure itself.
    ASSERT_TRUE(hostkit::build_tray_icon(std::move(tray_spec), *app).has_value());
  }

  std::optional<hostkit::AppRef> app;
  // Every handler of every icon shares this log through the captured this, and tests compare it
  // whole and in order.
  std::vector<std::string> log;
};

// Builds an icon with every optional part set, then checks what the desktop records for it once
// the handle is gone.
TEST_F(TrayFacility, IconShowsItsTooltipImageAndMenuAsBuilt) {
  hostkit::RgbaImage image{.width = 1, .height = 1, .rgba = {1, 2, 3, 4}};
  hostkit::TraySpec tray_spec = hostkit::new_tray_spec("tray");
  tray_spec = hostkit::set_tray_tooltip(std::move(tray_spec), "Tip");
  tray_spec = hostkit::set_tray_image(std::move(tray_spec), image);
  // Entry "a" is plain and toggle "b" starts checked, which gives the two menu lines checked
  // below.
  tray_spec = hostkit::set_tray_menu(std::move(tray_spec), menu({entry("a"), toggle("b", true)}));
  {
    auto handle = hostkit::build_tray_icon(std::move(tray_spec), *app);
    ASSERT_TRUE(handle.has_value());
  }  // dropping the handle leaves the icon

  auto shown = headless::tray("tray");
  ASSERT_TRUE(shown.has_value());
  EXPECT_FALSE(shown->removed);
  EXPECT_EQ(shown->tooltip, "Tip");
  EXPECT_EQ(shown->image, image);
  EXPECT_TRUE(shown->menu_on_left_click);  // the default
  ASSERT_TRUE(shown->menu.has_value());
  ASSERT_EQ(shown->menu->size(), 2u);
  EXPECT_EQ((*shown->menu)[0].id, "a");
  EXPECT_EQ((*shown->menu)[0].label, "label a");
  // has_check_mark tells a toggle's line from a plain entry's, apart from whether it is checked.
  EXPECT_FALSE((*shown->menu)[0].has_check_mark);
  EXPECT_EQ((*shown->menu)[1].accelerator, "Ctrl+M");
  EXPECT_TRUE((*shown->menu)[1].has_check_mark);
  EXPECT_TRUE((*shown->menu)[1].checked);
}

// A right press opens the menu in both settings, a left press only with menu_on_left_click, and a
// middle press in neither. The table lists the five combinations with the expected number of
// openings.
TEST_F(TrayFacility, RightPressOpensTheMenuAndLeftPressOnlyWhenAsked) {
  struct Case {
    bool menu_on_left_click;
    PointerButton button;
    int openings;
  };
  const Case cases[] = {
      {false, PointerButton::left, 0},   {false, PointerButton::right, 1},
      {false, PointerButton::middle, 0}, {true, PointerButton::left, 1},
      {true, PointerButton::right, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "menu on left click " << c.menu_on_left_click
                                      << ", button " << static_cast<int>(c.button));
    // SetUp is called again to reset the desktop and empty the log; without it the log would keep
    // the earlier cases' lines.
    SetUp();
    build("tray", menu({entry("a")}), c.menu_on_left_click);
    headless::click_tray("tray", c.button);
    // menu_openings counts how often the desktop opened this icon's menu, here 0 or 1 per case.
    EXPECT_EQ(headless::tray("tray")->menu_openings, c.openings);
    // The press and the release both reach the pointer handler, menu or not.
    EXPECT_EQ(log, (std::vector<std::string>{"tray pointer 0", "tray pointer 0"}));
  }
}

// Sends one event of each kind by hand, in an order that differs from their variant indexes, so
// the log shows both the order of dispatch and each index.
TEST_F(TrayFacility, EveryPointerEventReachesThePointerHandler) {
  build("tray", std::nullopt);
  headless::send_tray_pointer("tray", hostkit::TrayEnter{});
  headless::send_tray_pointer("tray", hostkit::TrayMove{});
  // Only the down phase is sent, and it still reaches the handler as index 0.
  headless::send_tray_pointer("tray", hostkit::TrayClick{PointerButton::right, ButtonPhase::down});
  headless::send_tray_pointer("tray", hostkit::TrayLeave{});
  EXPECT_EQ(log, (std::vector<std::string>{"tray pointer 1", "tray pointer 2", "tray pointer 0",
                                           "tray pointer 3"}));
  EXPECT_EQ(headless::tray("tray")->menu_openings, 0);  // no menu to open
}

// One ToggleMenuEntry object sits in the menus of two icons, so both records show a single check
// state.
TEST_F(TrayFacility, ChoosingAToggleFlipsItInEveryMenuBeforeTheHandlerRuns) {
  hostkit::ToggleMenuEntry shared = toggle("mute", false);
  // In "first" the toggle is the second line, after "x", and in "second" it is the first, hence
  // at(1) and at(0) below.
  build("first", menu({entry("x"), shared}));
  build("second", menu({shared}));

  // choose_menu_entry returns whether the icon's menu held the id. Choosing flips the shared
  // toggle, and the other icon's record shows the change at once.
  ASSERT_TRUE(headless::choose_menu_entry("first", "mute"));
  EXPECT_TRUE(headless::tray("second")->menu->at(0).checked);
  // Choosing it from the second icon flips it back, and the first icon's line then shows it
  // unchecked.
  ASSERT_TRUE(headless::choose_menu_entry("second", "mute"));
  EXPECT_FALSE(headless::tray("first")->menu->at(1).checked);
  ASSERT_TRUE(headless::choose_menu_entry("first", "x"));

  // Each handler saw the state after its own flip, first on and then off. The plain entry "x" logs
  // unchecked.
  EXPECT_EQ(log, (std::vector<std::string>{"first chose mute [x]", "second chose mute [ ]",
                                           "first chose x [ ]"}));
  // An id that is in no line is refused with false.
  EXPECT_FALSE(headless::choose_menu_entry("first", "absent"));
}

// An event raised while a handler runs is held and delivered only after that handler returns, so
// here the pointer handler does not run inside the menu handler.
TEST_F(TrayFacility, EventsDuringAHandlerWaitUntilItReturns) {
  hostkit::TraySpec tray_spec = hostkit::new_tray_spec("tray");
  tray_spec = hostkit::set_tray_menu(std::move(tray_spec), menu({entry("a")}));
  tray_spec = hostkit::set_tray_menu_handler(
      std::move(tray_spec), [this](const hostkit::AppRef&, const hostkit::MenuClick&) {
        log.push_back("menu begins");
        // This is sent from inside the menu handler. Had it been delivered at once, "pointer"
        // would appear between the two menu lines.
        headless::send_tray_pointer("tray", hostkit::TrayEnter{});
        log.push_back("menu ends");
      });
  tray_spec = hostkit::set_tray_pointer_handler(
      std::move(tray_spec), [this](const hostkit::AppRef&, const hostkit::TrayPointerEvent&) {
        log.push_back("pointer");
      });
  ASSERT_TRUE(hostkit::build_tray_icon(std::move(tray_spec), *app).has_value());

  headless::choose_menu_entry("tray", "a");
  EXPECT_EQ(log, (std::vector<std::string>{"menu begins", "menu ends", "pointer"}));
}

// A handler that calls hostkit::fatal_stop ends the loop. test::expect_fatal_stop is given the
// action that triggers the stop and the message expected, "pointer broke".
TEST_F(TrayFacility, FatalStopInAHandlerEndsTheLoop) {
  hostkit::TraySpec tray_spec = hostkit::new_tray_spec("tray");
  tray_spec = hostkit::set_tray_pointer_handler(
      std::move(tray_spec), [](const hostkit::AppRef&, const hostkit::TrayPointerEvent&) {
        hostkit::fatal_stop("pointer broke");
      });
  ASSERT_TRUE(hostkit::build_tray_icon(std::move(tray_spec), *app).has_value());
  test::expect_fatal_stop([] { headless::send_tray_pointer("tray", hostkit::TrayEnter{}); },
                          {"pointer broke"});
}

// For each of the four creation steps, the desktop is told to fail that step alone and the whole
// chain is tried. The test checks that the error text comes back unchanged and that no icon and no
// live menu entry remain.
TEST_F(TrayFacility, EachCreationCanFailAndNothingIsLeftBehind) {
  for (const char* operation :
       {"create_menu_entry", "create_toggle_menu_entry", "create_tray_menu", "create_tray_icon"}) {
    SCOPED_TRACE(operation);
    SetUp();
    // Failing "create_tray_icon", for example, makes that call answer "no create_tray_icon", the
    // text checked below.
    headless::fail(operation, std::string("no ") + operation);
    std::string error;
    {
      auto plain = hostkit::new_menu_entry(*app, "a", "A", true, std::nullopt);
      // The toggle is made even when the plain entry failed, so with "create_menu_entry" failing,
      // one live entry exists until the block ends.
      auto check = hostkit::new_toggle_menu_entry(*app, "b", "B", true, false, std::nullopt);
      if (!plain) error = plain.error().text;
      if (!check) error = check.error().text;
      // The menu and the icon are tried only when both entries exist, so each case stops at the
      // step that fails.
      if (plain && check) {
        auto made = hostkit::new_tray_menu(*app, {*plain, *check});
        if (!made) error = made.error().text;
        if (made) {
          auto icon = hostkit::build_tray_icon(
              hostkit::set_tray_menu(hostkit::new_tray_spec("tray"), *made), *app);
          if (!icon) error = icon.error().text;
        }
      }
    }
    EXPECT_EQ(error, std::string("no ") + operation);
    EXPECT_FALSE(headless::tray("tray").has_value());
    EXPECT_EQ(headless::live_menu_entries(), 0u);
  }
}

TEST_F(TrayFacility, NormalExitRemovesTheIcon) {
  build("tray", menu({entry("a")}));
  // Exit clean-up marks the icon removed, but the desktop keeps its record, so tray("tray") still
  // has a value.
  headless::clean_up_at_exit(*app);
  EXPECT_TRUE(headless::tray("tray")->removed);
  // On a live icon this right click would log two lines and open the menu, as the click-table test
  // shows.
  headless::click_tray("tray", PointerButton::right);
  EXPECT_TRUE(log.empty());  // a removed icon reports nothing
}

}  // namespace
