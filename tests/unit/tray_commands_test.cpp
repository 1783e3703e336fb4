// The command group "tray" on the headless desktop: page tray icons, their events and menus,
// and the application's own icon out of their reach.
#include <gtest/gtest.h>

#include "hostkit/tray.hpp"
#include "hostkit_headless/menus.hpp"
#include "hostkit_headless/tray.hpp"
#include "page_calls.hpp"

namespace {

using nlohmann::json;
using test::error_of;

// Fixture whose tests drive the tray commands through page calls; the values that made returns are
// read as arrays, with element 0 a resource id and, for tray|new, element 1 the icon's id.
class TrayCommands : public test::PageCallTest {
 protected:
  // Builds a 1x1 image resource whose four RGBA bytes all equal value, so pixels(1) reads back on
  // the desktop as RgbaImage{1, 1, {1, 1, 1, 1}}.
  json pixels(std::uint8_t value) {
    return made("image|new", {{"rgba", std::vector<int>(4, value)}, {"width", 1}, {"height", 1}});
  }
};

TEST_F(TrayCommands, APageIconShowsAndChangesWhatThePageSets) {
  start();
  json item =
      made("menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "sell"}, {"text", "Sell"}}}});
  json menu =
      made("menu|new", {{"kind", "Menu"}, {"options", {{"items", {item[0]}}}}, {"handler", 41}});
  // Handler 40 receives the icon's pointer events and the menu's handler 41 its choices, as the
  // next test checks.
  json answer = made("tray|new", {{"options",
                                   {{"id", "market"},
                                    {"icon", pixels(1)},
                                    {"menu", menu[0]},
                                    {"tooltip", "Market"},
                                    {"title", "Stall"},
                                    {"showMenuOnLeftClick", false}}},
                                  {"handler", 40}});
  // The resource id is the handle for every later set_ call; the page's own id only comes back as
  // element 1.
  json rid = answer[0];
  EXPECT_EQ(answer[1], "market");
  auto shown = hostkit::headless::page_tray("market");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->look.tooltip, "Market");
  EXPECT_EQ(shown->look.title, "Stall");
  EXPECT_EQ(shown->look.icon, (hostkit::RgbaImage{1, 1, {1, 1, 1, 1}}));
  EXPECT_FALSE(shown->look.menu_on_left_click);
  ASSERT_TRUE(shown->look.menu);
  EXPECT_EQ(shown->look.menu->at(0).text, "Sell");
  // For a page's own icon, get_by_id answers with the same resource id that tray|new gave.
  EXPECT_EQ(made("tray|get_by_id", {{"id", "market"}}), rid);

  made("tray|set_tooltip", {{"rid", rid}, {"tooltip", "Closed"}});
  // A null title clears it, so it reads back below as std::nullopt rather than an empty string.
  made("tray|set_title", {{"rid", rid}, {"title", nullptr}});
  made("tray|set_icon", {{"rid", rid}, {"icon", pixels(2)}});
  made("tray|set_show_menu_on_left_click", {{"rid", rid}, {"onLeft", true}});
  // The text changes on the menu item, not on the tray, yet the icon's shown menu follows without
  // another set_menu.
  made("menu|set_text", {{"rid", item[0]}, {"text", "Sell all"}});
  shown = hostkit::headless::page_tray("market");
  EXPECT_EQ(shown->look.tooltip, "Closed");
  EXPECT_EQ(shown->look.title, std::nullopt);
  EXPECT_EQ(shown->look.icon, (hostkit::RgbaImage{1, 1, {2, 2, 2, 2}}));
  EXPECT_TRUE(shown->look.menu_on_left_click);
  EXPECT_EQ(shown->look.menu->at(0).text, "Sell all") << "a changed menu shows at once";

  // Other desktops' settings: success, and nothing changes or is written.
  auto before = hostkit::headless::page_tray("market")->look;
  // This directory must stay absent: if set_temp_dir_path wrote icon files, the exists check would
  // fail.
  std::filesystem::path elsewhere = data_dir() / "icons";
  made("tray|set_temp_dir_path", {{"rid", rid}, {"path", elsewhere.string()}});
  made("tray|set_icon_as_template", {{"rid", rid}, {"asTemplate", true}});
  EXPECT_EQ(hostkit::headless::page_tray("market")->look, before);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));

  // Hiding only flags the same page tray record as removed, and showing again clears that flag.
  made("tray|set_visible", {{"rid", rid}, {"visible", false}});
  EXPECT_TRUE(hostkit::headless::page_tray("market")->removed);
  made("tray|set_visible", {{"rid", rid}, {"visible", true}});
  EXPECT_FALSE(hostkit::headless::page_tray("market")->removed);
  made("tray|set_menu", {{"rid", rid}, {"menu", nullptr}});
  EXPECT_EQ(hostkit::headless::page_tray("market")->look.menu, std::nullopt);
  // set_menu checks the kind of resource it is given: null clears the menu, but an item's id is
  // refused with this error.
  EXPECT_EQ(error_of(call("tray|set_menu", {{"rid", rid}, {"menu", item[0]}})),
            "a menu item is no menu");
}

// A left click gives handler 40 two Click events, Down then Up, before the menu choice sends the
// item's id "sell" to handler 41; pump runs the queued callbacks, so they are checked after it.
TEST_F(TrayCommands, PointerEventsAndMenuChoicesReachThePage) {
  start();
  json item = made("menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "sell"}}}});
  json menu =
      made("menu|new", {{"kind", "Menu"}, {"options", {{"items", {item[0]}}}}, {"handler", 41}});
  made("tray|new", {{"options", {{"id", "market"}, {"menu", menu[0]}}}, {"handler", 40}});
  hostkit::headless::click_page_tray("market", hostkit::PointerButton::left);
  // The choice names the item by its resource id, not by its "sell" id.
  EXPECT_TRUE(hostkit::headless::choose_page_tray_item("market", item[0].get<std::uint64_t>()));
  hostkit::headless::pump();
  EXPECT_EQ(callbacks_run(),
            (std::vector{callback(40, json::parse(R"({"button":"Left","buttonState":"Down",
                                                      "id":"market","type":"Click"})")),
                         callback(40, json::parse(R"({"button":"Left","buttonState":"Up",
                                                      "id":"market","type":"Click"})")),
                         callback(41, "sell")}));
}

// Ids form one space across the application and all pages: lookups and removals from "main" treat
// the application's "tray" and the other page's "theirs" as absent, while creating either id again
// is refused as a duplicate.
TEST_F(TrayCommands, IdsOfOthersAreOutOfReach) {
  start({"main", "other"});
  // The application's own icon, as the client builds it.
  ASSERT_TRUE(hostkit::build_tray_icon(hostkit::new_tray_spec("tray"), *app_));
  test::value_of(call_in("other", "tray|new", json{{"options", {{"id", "theirs"}}}}));
  json mine = made("tray|new", {{"options", json::object()}});
  // The given id is "tray-" followed by the resource id as JSON text, so resource 7 gets "tray-7".
  EXPECT_EQ(mine[1], "tray-" + mine[0].dump()) << "an icon without an id is given one";

  EXPECT_EQ(made("tray|get_by_id", {{"id", "tray"}}), json(nullptr));
  EXPECT_EQ(made("tray|get_by_id", {{"id", "theirs"}}), json(nullptr));
  EXPECT_EQ(error_of(call("tray|remove_by_id", {{"id", "tray"}})), "tray icon tray not found");
  EXPECT_EQ(error_of(call("tray|remove_by_id", {{"id", "theirs"}})), "tray icon theirs not found");
  EXPECT_EQ(error_of(call("tray|new", {{"options", {{"id", "tray"}}}})),
            "a tray icon with id tray already exists");
  EXPECT_EQ(error_of(call("tray|new", {{"options", {{"id", "theirs"}}}})),
            "a tray icon with id theirs already exists");
  // The refused calls left both foreign icons shown.
  EXPECT_FALSE(hostkit::headless::page_tray("theirs")->removed);
  EXPECT_FALSE(hostkit::headless::tray("tray")->removed);

  // Removing by id also frees the resource, so a later call on its resource id fails as not found.
  made("tray|remove_by_id", {{"id", mine[1]}});
  EXPECT_TRUE(hostkit::headless::page_tray(mine[1].get<std::string>())->removed);
  EXPECT_EQ(error_of(call("tray|set_title", {{"rid", mine[0]}, {"title", "x"}})),
            "resource " + mine[0].dump() + " not found");
}

// An icon goes away when its resource is closed, and the icons still left go when the document is
// replaced, which takes effect only after pump.
TEST_F(TrayCommands, APageIconGoesWithItsDocumentOrItsRelease) {
  start();
  json first = made("tray|new", {{"options", {{"id", "first"}}}});
  made("tray|new", {{"options", {{"id", "second"}}}});
  made("resources|close", {{"rid", first[0]}});
  EXPECT_TRUE(hostkit::headless::page_tray("first")->removed);
  EXPECT_EQ(hostkit::headless::shown_page_trays(), 1u);
  hostkit::headless::navigate("main", "http://hostkit.localhost/index.html");
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::shown_page_trays(), 0u);
  // The id is free again for the next document.
  made("tray|new", {{"options", {{"id", "second"}}}});
  EXPECT_EQ(hostkit::headless::shown_page_trays(), 1u);
}

}  // namespace
