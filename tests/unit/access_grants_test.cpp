// COMMAND_GRANTS and the access rule on the client's own tables.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "access/grants.hpp"
#include "access/manifests.hpp"
#include "access_test_support.hpp"
#include "build_config.hpp"
#include "hostkit/access.hpp"

namespace {

using test::url;

// Builds the grants for a host. On failure it records a test failure with the error text and
// returns an empty table, so the calling test keeps running and then fails on its own counts.
hostkit::CommandGrants grants_for(std::string_view host) {
  auto grants = quorvane::build_command_grants(host);
  EXPECT_TRUE(grants) << hostkit::error_text(grants.error());
  return grants ? *std::move(grants) : hostkit::CommandGrants{};
}

// The group a key names ("window" for "core:window", "shell" for "shell").
std::string group_of(const std::string& manifest_name) {
  // Five is the length of "core:", so "core:window" becomes "window".
  return manifest_name.starts_with("core:") ? manifest_name.substr(5) : manifest_name;
}

// The commands that have their permissions but no grant, per group.
const std::map<std::string, std::set<std::string>> UNGRANTED = {
    {"app", {"app_hide", "app_show", "default_window_icon"}},
    {"global-shortcut", {"register_all", "unregister_all"}},
    {"shell", {"execute", "kill", "spawn", "stdin_write"}},
    {"webview",
     {"create_webview", "create_webview_window", "print", "reparent", "set_webview_focus",
      "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close"}},
    {"window",
     {"center",
      "close",
      "create",
      "destroy",
      "hide",
      "maximize",
      "minimize",
      "request_user_attention",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_focus",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "toggle_maximize",
      "unmaximize",
      "unminimize"}},
};

// Every command of the manifests under its key, and whether it is granted.
std::map<std::string, bool> manifest_command_keys() {
  // Maps each "plugin:group|command" key to true, unless UNGRANTED lists the command under its
  // group.
  std::map<std::string, bool> keys;
  for (const auto& [name, manifest] : quorvane::build_access_manifests()) {
    const std::string group = group_of(name);
    for (const auto& [id, permission] : manifest.permissions) {
      // Deny permissions list nothing in allowed_commands, so this skips them. Each command is
      // then keyed once, from its allow permission.
      if (permission.allowed_commands.empty()) continue;
      const std::string& command = permission.allowed_commands.front();
      // The contains check comes first because at() throws for a group that UNGRANTED does not
      // name.
      bool ungranted = UNGRANTED.contains(group) && UNGRANTED.at(group).contains(command);
      keys["plugin:" + group + "|" + command] = !ungranted;
    }
  }
  return keys;
}

TEST(CommandGrants, HoldTheGrantedKeysOfTheManifestsWithMainWindowPairs) {
  const std::string host = quorvane::build::MAKER_HOST;
  const hostkit::CommandGrants grants = grants_for(host);
  const auto keys = manifest_command_keys();
  // 166 is half of the 332 permissions the manifests hold, since there is one allow and one deny
  // per command.
  ASSERT_EQ(keys.size(), 166u);

  std::size_t records = 0, local = 0, remote = 0;
  for (const auto& [key, list] : grants) {
    // Every key in the grants must be a manifest command and also a granted one. An ungranted key
    // present here fails the next check.
    ASSERT_TRUE(keys.contains(key)) << key << " names no command of the manifests";
    EXPECT_TRUE(keys.at(key)) << key;
    ASSERT_FALSE(list.empty()) << key;
    // Records come in local, remote pairs, so an odd count means a pair was split.
    ASSERT_EQ(list.size() % 2, 0u) << key;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& record = list[i];
      ASSERT_EQ(record.window_labels.size(), 1u) << key;
      EXPECT_EQ(record.window_labels.front().text(), "main") << key;
      EXPECT_TRUE(record.webview_labels.empty()) << key;
      EXPECT_FALSE(record.scope_id) << key;
      // Within a key the records alternate local, remote.
      if (i % 2 == 0) {
        EXPECT_TRUE(std::holds_alternative<hostkit::LocalGrantOrigin>(record.origin)) << key;
        ++local;
      } else {
        const auto* r = std::get_if<hostkit::RemoteGrantOrigin>(&record.origin);
        ASSERT_NE(r, nullptr) << key;
        // The remote half of each pair matches any path over HTTPS on the maker's host. Its parsed
        // pattern must print back as the same text.
        EXPECT_EQ(r->pattern_text, "https://" + host + "/*");
        ASSERT_TRUE(r->pattern);
        EXPECT_EQ(r->pattern->text(), r->pattern_text);
        ++remote;
      }
    }
    records += list.size();
  }
  std::size_t granted = 0;
  for (const auto& [key, is_granted] : keys) granted += is_granted ? 1 : 0;
  // 107 is 166 minus the 59 commands that UNGRANTED lists: 3 app, 2 global-shortcut, 4 shell, 9
  // webview and 41 window. Every granted command must also have a key in the grants.
  EXPECT_EQ(granted, 107u);
  EXPECT_EQ(grants.size(), 107u);
  // The 372 records are 186 local, remote pairs spread over 107 keys, so some keys hold more than
  // one pair.
  EXPECT_EQ(records, 372u);
  EXPECT_EQ(local, 186u);
  EXPECT_EQ(remote, 186u);
}

// The group counts add up to the 107 keys and 372 records of the test above. A group with twice as
// many records as keys has one pair per key; four times as many means two pairs per key.
TEST(CommandGrants, GiveEachGroupItsKeysAndRecords) {
  struct Case {
    std::string group;
    std::size_t keys;
    std::size_t records;
  };
  const Case cases[] = {
      {"app", 3, 12},           {"dialog", 5, 10},
      {"event", 4, 16},         {"global-shortcut", 3, 6},
      {"image", 5, 20},         {"menu", 22, 88},
      {"notification", 16, 32}, {"path", 8, 32},
      {"positioner", 1, 2},     {"resources", 1, 4},
      {"shell", 1, 4},          {"tray", 11, 44},
      {"webview", 3, 6},        {"window", 24, 96},
  };
  std::map<std::string, std::pair<std::size_t, std::size_t>> counted;
  for (const auto& [key, list] : grants_for("www.velmora.example")) {
    // Seven is the length of "plugin:". The group is the text between that prefix and the first
    // '|'.
    std::string group = key.substr(7, key.find('|') - 7);
    counted[group].first += 1;
    counted[group].second += list.size();
  }
  // Comparing the sizes makes sure no group appears beyond the fourteen listed.
  EXPECT_EQ(counted.size(), std::size(cases));
  for (const auto& c : cases) {
    EXPECT_EQ(counted[c.group], std::pair(c.keys, c.records)) << c.group;
  }
}

TEST(CommandGrants, KeysWithOneOrThreePairsAndTheFrameworkVersion) {
  const auto grants = grants_for("www.velmora.example");
  // Six records are three local, remote pairs and two records are one pair. The other two keys
  // hold two pairs each.
  EXPECT_EQ(grants.at("plugin:window|theme").size(), 6u);
  EXPECT_EQ(grants.at("plugin:window|set_title").size(), 2u);
  EXPECT_EQ(grants.at("plugin:shell|open").size(), 4u);
  EXPECT_EQ(grants.at("plugin:app|runtime_version").size(), 4u);
}

// Each host, the empty one included, yields a pattern that fails to parse. The error text must
// quote the whole pattern built from that host.
TEST(CommandGrants, AHostThatMakesABadPatternIsTheError) {
  for (std::string host : {"user@www.velmora.example", "www.velmora.example:99999",
                           "www.velmora.example/(x)", "www velmora example", ""}) {
    auto grants = quorvane::build_command_grants(host);
    ASSERT_FALSE(grants) << host;
    EXPECT_NE(hostkit::error_text(grants.error()).find("https://" + host + "/*"), std::string::npos)
        << hostkit::error_text(grants.error());
  }
}

TEST(CommandGrants, FormTheTablesWithEverythingElseEmpty) {
  // The grants fill only the allowed table, with one entry per key.
  auto tables = quorvane::form_access_tables(grants_for("www.velmora.example"));
  EXPECT_EQ(tables.allowed.size(), 107u);
  EXPECT_TRUE(tables.denied.empty());
  EXPECT_TRUE(tables.command_scopes.empty());
  EXPECT_TRUE(tables.global_scopes.empty());
}

// The whole rule on the client's tables: caller address, local test, resolution and
// decision, for every command key of the manifests and keys that only look like them.
TEST(AccessRule, DecisionMatrix) {
  // The two transports differ only in how the caller's address is parsed: as an Origin header
  // value or as a full document address.
  enum class Transport { http_origin, posted_message };
  struct Caller {
    std::string name;
    Transport transport;
    std::string address;  // {host}: the maker's host as built, {name}: its name alone
    bool trusted;         // a built-in page or an HTTPS page of the maker's host
  };
  // {HOST} is filled with the upper-cased host and {other_port} with a port the maker's host does
  // not use, as set below.
  const Caller callers[] = {
      {"built-in page", Transport::posted_message, "http://hostkit.localhost/index.html", true},
      {"built-in page", Transport::http_origin, "http://hostkit.localhost", true},
      {"built-in page, other port", Transport::http_origin, "http://hostkit.localhost:5173", true},
      {"maker page", Transport::posted_message, "https://{host}/qvrn/client/login.php?x=1#top",
       true},
      {"maker page, any path", Transport::posted_message, "https://{host}/any/where", true},
      {"maker origin", Transport::http_origin, "https://{host}", true},
      {"maker origin, upper case", Transport::http_origin, "https://{HOST}", true},
      {"maker over HTTP", Transport::http_origin, "http://{host}", false},
      {"maker page over HTTP", Transport::posted_message, "http://{host}/qvrn/", false},
      {"other subdomain", Transport::http_origin, "https://cdn.{host}", false},
      {"other subdomain page", Transport::posted_message, "https://cdn.{host}/qvrn/", false},
      {"other host", Transport::http_origin, "https://evil.example", false},
      {"host as a prefix", Transport::http_origin, "https://{name}.evil.example", false},
      {"host in the path", Transport::posted_message, "https://evil.example/https://{host}/",
       false},
      {"maker host, other port", Transport::http_origin, "https://{name}:{other_port}", false},
      {"maker host, default port", Transport::http_origin, "https://{name}", false},
      {"other scheme", Transport::http_origin, "wss://{host}", false},
  };
  struct Window {
    std::string window;
    std::string webview;
    bool granted;
  };
  // Only the window label decides. It must be exactly "main", whatever the web view label, so
  // "Main" and "main-2" are refused.
  const Window windows[] = {
      {"main", "main", true},   {"main", "game-view", true}, {"other", "other", false},
      {"other", "main", false}, {"Main", "Main", false},     {"main-2", "main-2", false},
  };

  // Keys: every manifest command, then near misses of granted keys, then keys the tables
  // never see. Each maps to whether it is granted, or to nothing when it passes untested.
  std::map<std::string, std::optional<bool>> keys;
  for (const auto& [key, granted] : manifest_command_keys()) keys[key] = granted;
  for (std::string key :
       {"plugin:window|Title", "plugin:Window|title", "plugin:WINDOW|TITLE", "plugin:shell|Open",
        "plugin:window|no_such_command", "plugin:nosuch|title", "plugin:core:window|title",
        "plugin:window|title ", "plugin:window|", "plugin:", "plugin:window",
        "plugin:window|title|x", "plugin:window||title", "plugin:window|set-title",
        "plugin:greet|greet", "plugin:|greet"}) {
    // A near miss must not already be a manifest key, or it would overwrite that key's expectation
    // with false.
    ASSERT_FALSE(keys.contains(key)) << key;
    keys[key] = false;
  }
  // Keys without the exact lower-case "plugin:" prefix map to nullopt. The branch below expects
  // such keys to succeed with no records.
  for (std::string key : {"greet", "Plugin:window|title", "PLUGIN:window|title",
                          "plugin window|title", " plugin:window|title", "window|title", ""}) {
    keys[key] = std::nullopt;
  }

  // The local content lists no extra host names, so only its own host, on any port, counts as
  // local.
  const hostkit::LocalContent local{url("http://hostkit.localhost/"), {}};
  struct Host {
    std::string host, name, other_port;
  };
  // There are two makers: a host with no port, and a host with a port. For the second, the bare
  // name on the default port is a different origin and so is untrusted.
  for (const Host& maker : {Host{"www.velmora.example", "www.velmora.example", "8443"},
                            Host{"localhost:8443", "localhost", "9443"}}) {
    const hostkit::CommandGrants grants = grants_for(maker.host);
    auto authority = hostkit::new_command_authority(quorvane::build_access_manifests(),
                                                    quorvane::form_access_tables(grants));
    std::string upper_host = maker.host;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upper_host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    for (const Caller& caller : callers) {
      // Without a port of its own, the maker's host on the default port is the maker origin.
      if (caller.address == "https://{name}" && maker.host == maker.name) continue;
      // fmt::runtime is needed because the pattern is chosen at run time. Every named argument is
      // supplied, even when the pattern uses none of them.
      const std::string address = fmt::format(
          fmt::runtime(caller.address), fmt::arg("host", maker.host), fmt::arg("HOST", upper_host),
          fmt::arg("name", maker.name), fmt::arg("other_port", maker.other_port));
      auto parsed = caller.transport == Transport::http_origin
                        ? hostkit::caller_address_from_origin_header(address)
                        : hostkit::caller_address_from_document(address);
      // Every caller address must parse, so a failing case tests the access rule and not the
      // parser.
      ASSERT_TRUE(parsed) << address;
      const hostkit::CallerOrigin origin = hostkit::caller_origin(*parsed, local);
      const bool is_local = std::holds_alternative<hostkit::LocalCaller>(origin);

      for (const Window& w : windows) {
        for (const auto& [key, granted] : keys) {
          // Every key is decided for every caller and every window, for both makers.
          auto decision = hostkit::decide_command_access(*authority, key, w.window, w.webview,
                                                         origin, "plugin:__channel__|fetch");
          const std::string context = fmt::format("key \"{}\", {} {}, window {} / web view {}", key,
                                                  caller.name, address, w.window, w.webview);
          // There are three outcomes. A key without an expectation succeeds with no records. A
          // granted key from a trusted caller in the main window succeeds with records. Every
          // other combination is refused with the ACL message that names the key.
          if (!granted) {
            ASSERT_TRUE(decision) << context;
            EXPECT_TRUE(decision->empty()) << context;
          } else if (*granted && caller.trusted && w.granted) {
            ASSERT_TRUE(decision) << context << ": " << decision.error();
            // The records of the caller's kind go with the call: one per grant of the key.
            EXPECT_EQ(decision->size() * 2, grants.at(key).size()) << context;
            for (const auto& record : *decision) {
              EXPECT_EQ(std::holds_alternative<hostkit::LocalGrantOrigin>(record.origin), is_local)
                  << context;
            }
          } else {
            ASSERT_FALSE(decision) << context;
            EXPECT_EQ(decision.error(), "Command " + key + " not allowed by ACL") << context;
          }
        }
      }
    }
  }
}

}  // namespace
