// The command group "menu" on the headless desktop: items and their properties, menus and
// their entries, where they show, and what a choice does.
#include <gtest/gtest.h>

#include "core/menus.hpp"
#include "hostkit_headless/menus.hpp"
#include "page_calls.hpp"

namespace {

using hostkit::backend::MenuNode;
using hostkit::backend::MenuNodeKind;
using nlohmann::json;
using test::error_of;

// Adds shorthand for menu commands to the page-call fixture.
class MenuCommands : public test::PageCallTest {
 protected:
  // A new object of the kind; gives its id.
  std::uint64_t make(const std::string& kind, json options = json::object(),
                     std::optional<int> handler = std::nullopt) {
    json args = {{"kind", kind}, {"options", options}};
    if (handler) args["handler"] = *handler;
    json answer = made("menu|new", args);
    return answer.is_array() ? answer[0].get<std::uint64_t>() : 0;
  }
  // Sends menu|<command> and gives back its value.
  json ask(const std::string& command, json args) { return made("menu|" + command, args); }
};

// Collects top-level texts only; children are not visited.
std::vector<std::string> texts(const std::vector<MenuNode>& nodes) {
  std::vector<std::string> found;
  for (const MenuNode& node : nodes) found.push_back(node.text);
  return found;
}

TEST_F(MenuCommands, ItemsAnswerAndChangeTheirProperties) {
  start();
  auto item = make("MenuItem", {{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}});
  auto check = make("Check", {{"text", "Mute"}, {"checked", true}});
  auto icon = make("Icon", {{"text", "Logo"}});
  // A 1 x 1 image whose four bytes are all 9, used as an icon below.
  json pixels = {{"rgba", std::vector<int>(4, 9)}, {"width", 1}, {"height", 1}};
  json image = made("image|new", pixels);

  EXPECT_EQ(ask("text", {{"rid", item}}), "Save");
  ask("set_text", {{"rid", item}, {"text", "Save all"}});
  EXPECT_EQ(ask("text", {{"rid", item}}), "Save all");
  EXPECT_EQ(ask("is_enabled", {{"rid", item}}), true);
  ask("set_enabled", {{"rid", item}, {"enabled", false}});
  EXPECT_EQ(ask("is_enabled", {{"rid", item}}), false);
  EXPECT_EQ(ask("is_checked", {{"rid", check}}), true);
  ask("set_checked", {{"rid", check}, {"checked", false}});
  EXPECT_EQ(ask("is_checked", {{"rid", check}}), false);
  ask("set_accelerator", {{"rid", check}, {"accelerator", "Alt+Shift+F4"}});
  ask("set_icon", {{"rid", icon}, {"icon", image}});

  // The three items go into a menu that becomes the main window's bar, so the properties can be
  // checked as the desktop received them.
  auto menu = make("Menu", {{"items", {item, check, icon}}});
  ask("set_as_window_menu", {{"rid", menu}});
  auto bar = hostkit::headless::window_menu("main");
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->size(), 3u);
  // The desktop node keeps the rid as its key. "CmdOrCtrl+S" arrives as the chord that "ctrl+s"
  // parses to, and the text and disabled state set above are shown.
  EXPECT_EQ((*bar)[0], (MenuNode{.key = item,
                                 .kind = MenuNodeKind::item,
                                 .text = "Save all",
                                 .enabled = false,
                                 .accelerator = *hostkit::parse_key_chord("ctrl+s")}));
  EXPECT_EQ((*bar)[1].kind, MenuNodeKind::check);
  // Chords compare equal whatever letter case they were written in.
  EXPECT_EQ((*bar)[1].accelerator, *hostkit::parse_key_chord("alt+shift+f4"));
  EXPECT_EQ((*bar)[2].icon, (hostkit::RgbaImage{1, 1, {9, 9, 9, 9}}));

  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // Messages are compared by their start because a chord parse error adds its own detail after the
  // colon. An item lacks checked and icon, a menu lacks text, and an unknown modifier or a missing
  // key does not parse.
  const Case refusals[] = {
      {"is_checked", {{"rid", item}}, "a menu item has no checked"},
      {"set_icon", {{"rid", item}, {"icon", image}}, "a menu item has no icon"},
      {"set_text", {{"rid", menu}, {"text", "x"}}, "a menu has no text"},
      {"set_accelerator",
       {{"rid", item}, {"accelerator", "Ctrl+Hyper+Q"}},
       "the accelerator \"Ctrl+Hyper+Q\" does not parse: "},
      {"set_accelerator",
       {{"rid", item}, {"accelerator", "Ctrl+"}},
       "the accelerator \"Ctrl+\" does not parse: "},
      {"set_icon",
       {{"rid", icon}, {"icon", item}},
       "icon: resource " + std::to_string(item) + " is a menu item, not an image"},
      {"new", {{"kind", "Radio"}}, "unknown menu kind Radio"},
      {"new",
       {{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}},
       "unknown predefined item Teleport"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_TRUE(error_of(call("menu|" + c.command, c.args)).starts_with(c.error))
        << error_of(call("menu|" + c.command, c.args));
  }
}

TEST_F(MenuCommands, MenusHoldTheirEntriesInOrder) {
  start({"main", "other"});
  auto a = make("MenuItem", {{"id", "a"}, {"text", "A"}});
  auto b = make("MenuItem", {{"id", "b"}, {"text", "B"}});
  auto c = make("MenuItem", {{"id", "c"}, {"text", "C"}});
  auto sub = make("Submenu", {{"text", "More"}, {"items", {c}}});
  auto menu = make("Menu");
  ask("append", {{"rid", menu}, {"items", {a}}});
  // Entries may also be given as [rid, kind] pairs. After the append, the prepend and the insert
  // at 1, the order is b, the submenu, a.
  ask("prepend", {{"rid", menu}, {"items", {json::array({b, "MenuItem"})}}});
  ask("insert", {{"rid", menu}, {"items", {sub}}, {"position", 1}});
  // Each entry answers as [rid, id, kind]; the submenu was made without an id and reports its rid
  // as text.
  EXPECT_EQ(ask("items", {{"rid", menu}}),
            json::parse("[[" + std::to_string(b) + ",\"b\",\"MenuItem\"],[" + std::to_string(sub) +
                        ",\"" + std::to_string(sub) + "\",\"Submenu\"],[" + std::to_string(a) +
                        ",\"a\",\"MenuItem\"]]"));
  // get searches direct entries only, so "c" inside the submenu gives null.
  EXPECT_EQ(ask("get", {{"rid", menu}, {"id", "a"}})[0], a);
  EXPECT_EQ(ask("get", {{"rid", menu}, {"id", "c"}}), json(nullptr)) << "direct entries only";
  // remove_at answers the removed entry, here b at position 0, and null for a position past the
  // end. After a is removed, only the submenu is left.
  EXPECT_EQ(ask("remove_at", {{"rid", menu}, {"position", 0}})[0], b);
  EXPECT_EQ(ask("remove_at", {{"rid", menu}, {"position", 7}}), json(nullptr));
  ask("remove", {{"rid", menu}, {"item", a}});
  EXPECT_EQ(ask("items", {{"rid", menu}}).size(), 1u);

  // An item made by the other view, which main cannot see whether it is the container or the
  // entry.
  json other_item = test::value_of(call_in("other", "menu|new", json{{"kind", "MenuItem"}}))[0];
  const std::pair<json, std::string> refusals[] = {
      {{{"rid", menu}, {"items", {menu}}}, "a menu cannot be an item; use a submenu"},
      {{{"rid", sub}, {"items", {sub}}}, "a submenu cannot hold itself"},
      {{{"rid", c}, {"items", {a}}}, "a menu item holds no items"},
      {{{"rid", menu}, {"items", {other_item}}}, "resource " + other_item.dump() + " not found"},
      {{{"rid", other_item}, {"items", {a}}}, "resource " + other_item.dump() + " not found"},
  };
  for (const auto& [args, error] : refusals) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(error_of(call("menu|append", args)), error);
  }
  // outer holds sub, so putting outer into sub would make sub hold itself two levels down.
  auto outer = make("Submenu", {{"items", {sub}}});
  EXPECT_EQ(error_of(call("menu|append", {{"rid", sub}, {"items", {outer}}})),
            "a submenu cannot hold itself");
  EXPECT_EQ(ask("items", {{"rid", sub}}).size(), 1u) << "a refused change changes nothing";
  // Items that share their submenus, the last one holding the menu they would go into.
  auto shared = make("Submenu");
  // twice holds the same submenu twice, and only outer, last in the list, closes a loop. Yet the
  // whole append is refused and none of the three is added.
  auto twice = make("Submenu", {{"items", {shared, shared}}});
  EXPECT_EQ(error_of(call("menu|append", {{"rid", sub}, {"items", {twice, shared, outer}}})),
            "a submenu cannot hold itself");
  EXPECT_EQ(ask("items", {{"rid", sub}}).size(), 1u);
}

// A chosen item runs its own callback if it has one, and otherwise the callback of the menu it
// belongs to, even from inside a submenu. Disabled items and submenus themselves cannot be chosen.
TEST_F(MenuCommands, AChosenItemRunsThePageCallbackOfTheItemOrItsMenu) {
  start();
  auto plain = make("MenuItem", {{"id", "plain"}, {"text", "Plain"}});
  auto own = make("MenuItem", {{"id", "own"}, {"text", "Own"}}, 31);
  auto mute = make("Check", {{"id", "mute"}, {"text", "Mute"}});
  auto off = make("MenuItem", {{"id", "off"}, {"enabled", false}});
  auto sub = make("Submenu", {{"text", "Sound"}, {"items", {mute}}});
  // Callback 30 belongs to the top menu, and 31 to "own" alone.
  auto menu = make("Menu", {{"items", {plain, own, sub, off}}}, 30);
  ask("set_as_window_menu", {{"rid", menu}});

  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", plain));
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", own));
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", mute));
  EXPECT_FALSE(hostkit::headless::choose_menu_item("main", off));
  EXPECT_FALSE(hostkit::headless::choose_menu_item("main", sub));
  hostkit::headless::pump();
  // plain and mute have no callback of their own, so both report through 30; own uses 31.
  EXPECT_EQ(callbacks_run(),
            (std::vector{callback(30, "plain"), callback(31, "own"), callback(30, "mute")}));
  // The check mark flipped before the page heard of it, and the bar shows it.
  EXPECT_EQ(ask("is_checked", {{"rid", mute}}), true);
  // Entry 2 of the bar is the submenu, and its child 0 is mute.
  EXPECT_TRUE(hostkit::headless::window_menu("main")->at(2).children.at(0).checked);

  // The same menu popped up: at a place in the view, then at the pointer.
  ask("popup", {{"rid", menu}, {"at", {{"x", 12.5}, {"y", 40}}}});
  // Given a window but no position, the popup is placed at the pointer, which the desktop records
  // as no position.
  ask("popup", {{"rid", sub}, {"window", "main"}});
  auto popups = hostkit::headless::popups("main");
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].at, (hostkit::backend::MenuPosition{12.5, 40}));
  EXPECT_EQ(popups[1].at, std::nullopt);
  EXPECT_EQ(texts(popups[1].menu), std::vector<std::string>{"Mute"});
  // Choosing mute again flips it back to unchecked, even though the popup was the submenu's.
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", mute));
  hostkit::headless::pump();
  // Chosen in the submenu's popup, without a callback of its own: the item's id goes nowhere.
  EXPECT_EQ(callbacks_run().size(), 3u);
  EXPECT_EQ(ask("is_checked", {{"rid", mute}}), false);
  // A page can pop up a menu only in its own window, and a plain item cannot be popped up.
  EXPECT_EQ(error_of(call("menu|popup", {{"rid", menu}, {"window", "other"}})),
            "a page shows menus in its own window only, not in other");
  EXPECT_EQ(error_of(call("menu|popup", {{"rid", plain}})), "a menu item holds no items");
}

// Standard items take their texts and actions from the desktop: Copy sends an edit command,
// Minimize minimizes the window and Quit requests exit with code 0.
TEST_F(MenuCommands, StandardItemsDoTheirWork) {
  start();
  // Makes a predefined item by name; About takes an object with its name and version instead.
  auto item = [&](json name) {
    return made("menu|new", json{{"kind", "Predefined"}, {"options", {{"item", name}}}})[0]
        .get<std::uint64_t>();
  };
  auto copy = item("Copy");
  auto separator = item("Separator");
  auto services = item("Services");
  auto minimize = item("Minimize");
  auto quit = item("Quit");
  auto about = item(json{{"About", {{"name", "Game"}, {"version", "1.2.5"}}}});
  auto menu = make("Menu", {{"items", {copy, separator, services, minimize, about, quit}}});
  ask("set_as_window_menu", {{"rid", menu}});
  // Six items give five nodes: Services shows nothing here, and the separator has empty text.
  auto bar = *hostkit::headless::window_menu("main");
  EXPECT_EQ(texts(bar), (std::vector<std::string>{"Copy", "", "Minimize", "About", "Quit"}))
      << "another desktop's entries show nothing";
  EXPECT_EQ(bar[1].kind, MenuNodeKind::separator);
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", copy));
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", minimize));
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::edit_commands("main"),
            std::vector{hostkit::backend::EditCommand::copy});
  EXPECT_TRUE(hostkit::headless::minimized("main"));
  // requested_exit stays empty until an exit is asked for.
  EXPECT_FALSE(hostkit::headless::requested_exit());
  EXPECT_TRUE(hostkit::headless::choose_menu_item("main", quit));
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::requested_exit(), 0);
}

// The default menu, set as the application menu, shows in every window without a menu of its own.
// Its standard entries act on the window they are chosen in.
TEST_F(MenuCommands, TheDefaultMenuAndTheApplicationMenu) {
  start({"main", "other"});
  json answer = made("menu|create_default", json::object());
  auto menu = answer[0].get<std::uint64_t>();
  ask("set_as_app_menu", {{"rid", menu}});
  for (const char* label : {"main", "other"}) {
    auto bar = hostkit::headless::window_menu(label);
    ASSERT_TRUE(bar) << label;
    // Five top-level entries; Edit, at index 2, holds seven, one of them a separator.
    EXPECT_EQ(texts(*bar), (std::vector<std::string>{"Probe", "File", "Edit", "View", "Window"}));
    EXPECT_EQ(texts(bar->at(2).children),
              (std::vector<std::string>{"Undo", "Redo", "", "Cut", "Copy", "Paste", "Select All"}));
  }
  // A standard entry acts on the window it was chosen in, whichever page made it.
  auto bar = *hostkit::headless::window_menu("other");
  // Child 4 of Edit is Copy, and child 0 of Window, at index 4, minimizes the window, as checked
  // below.
  EXPECT_TRUE(hostkit::headless::choose_menu_item("other", bar.at(2).children.at(4).key));
  EXPECT_TRUE(hostkit::headless::choose_menu_item("other", bar.at(4).children.at(0).key));
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::edit_commands("other"),
            std::vector{hostkit::backend::EditCommand::copy});
  EXPECT_TRUE(hostkit::headless::edit_commands("main").empty());
  EXPECT_TRUE(hostkit::headless::minimized("other"));
  EXPECT_FALSE(hostkit::headless::minimized("main"));
  // A window's own menu comes before the application menu; the other desktop's menus change
  // nothing.
  auto own = make("Menu", {{"items", {make("MenuItem", {{"text", "Own"}})}}});
  // A window menu set for main replaces the application menu in main only.
  ask("set_as_window_menu", {{"rid", own}});
  ask("set_as_help_menu_for_nsapp", {{"rid", own}});
  ask("set_as_windows_menu_for_nsapp", {{"rid", own}});
  EXPECT_EQ(texts(*hostkit::headless::window_menu("main")), std::vector<std::string>{"Own"});
  EXPECT_EQ(hostkit::headless::window_menu("other")->size(), 5u);

  // The application menu goes with the document that set it, from every window.
  hostkit::headless::navigate("main", "http://hostkit.localhost/index.html");
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::window_menu("main"), std::nullopt);
  EXPECT_EQ(hostkit::headless::window_menu("other"), std::nullopt);
  // A window whose own menu goes shows the application menu another page set.
  json theirs = test::value_of(call_in("other", "menu|create_default", json::object()));
  test::value_of(call_in("other", "menu|set_as_app_menu", {{"rid", theirs[0]}}));
  // An empty window menu still wins over the application menu that other has set, so main shows
  // zero entries.
  ask("set_as_window_menu", {{"rid", make("Menu")}});
  EXPECT_EQ(hostkit::headless::window_menu("main")->size(), 0u);
  // Navigating main drops its own menu, so main falls back to other's application menu and shows
  // the same five entries.
  hostkit::headless::navigate("main", "http://hostkit.localhost/index.html");
  hostkit::headless::pump();
  auto main_bar = hostkit::headless::window_menu("main");
  ASSERT_TRUE(main_bar);
  EXPECT_EQ(main_bar->size(), 5u);
  EXPECT_EQ(main_bar, hostkit::headless::window_menu("other"));
}

// Navigation releases the document's menus: the bar goes, a choice from a popup still open reaches
// no callback, and the menu's rid is no longer found.
TEST_F(MenuCommands, ADocumentsMenusGoWithIt) {
  start();
  auto item = make("MenuItem", {{"text", "A"}});
  auto menu = make("Menu", {{"items", {item}}}, 30);
  ask("set_as_window_menu", {{"rid", menu}});
  ask("popup", {{"rid", menu}});
  hostkit::headless::navigate("main", "http://hostkit.localhost/index.html");
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::headless::window_menu("main"), std::nullopt);
  // The popup may still be open on the desktop; its choice reaches no page.
  hostkit::headless::choose_menu_item("main", item);
  hostkit::headless::pump();
  EXPECT_TRUE(callbacks_run().empty());
  EXPECT_EQ(error_of(call("menu|items", {{"rid", menu}})),
            "resource " + std::to_string(menu) + " not found");
}

TEST_F(MenuCommands, SharedSubmenusShowABoundedNumberOfEntries) {
  start();
  // Each level holds the one below twice: 2^30 entries, were they all shown.
  auto level = make("Submenu", {{"items", {make("MenuItem")}}});
  // 30 levels are built, each holding the level below twice.
  for (int depth = 0; depth < 30; ++depth) level = make("Submenu", {{"items", {level, level}}});
  ask("popup", {{"rid", level}});
  // Counts every node at every level; wrapping it in a std::function lets the lambda call itself.
  std::function<std::size_t(const std::vector<MenuNode>&)> count = [&](const auto& nodes) {
    std::size_t total = nodes.size();
    for (const MenuNode& node : nodes) total += count(node.children);
    return total;
  };
  // The shown tree stops at exactly MAX_SHOWN_ENTRIES nodes instead of expanding them all.
  EXPECT_EQ(count(hostkit::headless::popups("main").back().menu), hostkit::core::MAX_SHOWN_ENTRIES);
}

}  // namespace
