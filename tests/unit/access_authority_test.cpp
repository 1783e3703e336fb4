// Resolution of calls against the tables and the access decision, on small tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_test_support.hpp"
#include "hostkit/access.hpp"

namespace {

using test::grant;
using test::remote;
using test::url;
using test::window_pattern_texts;

// The channel fetch key given to every decision below; the decision cases show it passes for any
// caller and window.
constexpr std::string_view CHANNEL_FETCH = "plugin:__channel__|fetch";

const hostkit::CallerOrigin LOCAL = hostkit::LocalCaller{};

// Wraps the parsed address as a remote caller, the counterpart of LOCAL.
hostkit::CallerOrigin remote_caller(std::string_view address) {
  return hostkit::RemoteCaller{url(address)};
}

class SmallTables : public ::testing::Test {
 protected:
  // For run: a local record for window main, a remote one for game.example, a local one for window
  // pattern m*, and a local one with no window that fits web views matching panel-*. For stop:
  // allowed locally in every window, but denied for window blocked.
  static hostkit::AccessTables tables() {
    hostkit::AccessTables t;
    t.allowed["plugin:demo|run"] = {
        grant(hostkit::LocalGrantOrigin{}, {"main"}),
        grant(remote("https://game.example/*"), {"main"}),
        grant(hostkit::LocalGrantOrigin{}, {"m*"}),
        grant(hostkit::LocalGrantOrigin{}, {}, {"panel-*"}),
    };
    t.allowed["plugin:demo|stop"] = {grant(hostkit::LocalGrantOrigin{}, {"*"})};
    t.denied["plugin:demo|stop"] = {grant(hostkit::LocalGrantOrigin{}, {"blocked"})};
    return t;
  }

  // Each test gets a fresh authority with no manifests, which is why unprefixed keys in the
  // decision cases pass without the tables.
  std::shared_ptr<hostkit::CommandAuthority> authority_ =
      hostkit::new_command_authority({}, tables());
};

TEST_F(SmallTables, ResolutionGivesTheFittingRecordsInTableOrder) {
  // A local call from window main fits the main and m* records but neither the remote one nor the
  // web-view-only one.
  auto local_main =
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "main", "main", LOCAL);
  ASSERT_TRUE(local_main);
  EXPECT_EQ(window_pattern_texts(*local_main), (std::vector<std::string>{"main", "m*"}));

  // A remote caller on game.example fits only the remote record; local records do not fit it.
  auto remote_main = hostkit::resolve_command_access(*authority_, "plugin:demo|run", "main", "main",
                                                     remote_caller("https://game.example/x"));
  ASSERT_TRUE(remote_main);
  ASSERT_EQ(remote_main->size(), 1u);
  EXPECT_TRUE(std::holds_alternative<hostkit::RemoteGrantOrigin>(remote_main->front().origin));

  // A remote caller from another host fits no record, and an empty resolution tests as false.
  EXPECT_FALSE(hostkit::resolve_command_access(*authority_, "plugin:demo|run", "main", "main",
                                               remote_caller("https://other.example/")));
  // Window side fails m*, and web view side fails panel-*, so nothing fits.
  EXPECT_FALSE(
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "side", "side", LOCAL));
}

TEST_F(SmallTables, WebViewPatternsFitWhateverTheWindow) {
  // Window side with web view panel-1 fits only the fourth record, through its web view pattern.
  auto panel =
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "side", "panel-1", LOCAL);
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->size(), 1u);
  EXPECT_EQ(panel->front().webview_labels.front().text(), "panel-*");

  // A web view labelled like the granted window does not stand in for the window.
  EXPECT_FALSE(
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "side", "main", LOCAL));
}

TEST_F(SmallTables, KeysAreLookedUpByteForByte) {
  // A change of case, a trailing space, a truncated command and a bare plugin name each miss the
  // table key.
  for (std::string key : {"plugin:demo|Run", "plugin:Demo|run", "plugin:demo|run ",
                          "plugin:demo|ru", "plugin:demo"}) {
    EXPECT_FALSE(hostkit::resolve_command_access(*authority_, key, "main", "main", LOCAL)) << key;
  }
  // Sixteen bytes: the key followed by a NUL, so a lookup that stopped at the NUL would wrongly
  // find plugin:demo|run.
  std::string with_nul("plugin:demo|run\0", 16);
  EXPECT_FALSE(hostkit::resolve_command_access(*authority_, with_nul, "main", "main", LOCAL));
}

TEST_F(SmallTables, AFittingDeniedRecordRefusesOnlyTheCallsItFits) {
  // The * grant covers window blocked, but the fitting denied record wins; window main, which the
  // denied record does not fit, still passes.
  EXPECT_FALSE(hostkit::resolve_command_access(*authority_, "plugin:demo|stop", "blocked",
                                               "blocked", LOCAL));
  EXPECT_TRUE(
      hostkit::resolve_command_access(*authority_, "plugin:demo|stop", "main", "main", LOCAL));
}

// Two resolutions of the same call return records whose compiled patterns compare equal, so each
// call reuses the pattern held in the table.
TEST_F(SmallTables, ResolvedRecordsShareTheCompiledUrlPatternOfTheTable) {
  auto caller = remote_caller("https://game.example/");
  auto first =
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "main", "main", caller);
  auto second =
      hostkit::resolve_command_access(*authority_, "plugin:demo|run", "main", "main", caller);
  ASSERT_TRUE(first && second);
  const auto& a = std::get<hostkit::RemoteGrantOrigin>(first->front().origin);
  const auto& b = std::get<hostkit::RemoteGrantOrigin>(second->front().origin);
  EXPECT_EQ(a.pattern_text, "https://game.example/*");
  EXPECT_EQ(a.pattern, b.pattern);
}

TEST_F(SmallTables, DecisionPassesWithRecordsOrRefusesWithTheAclText) {
  struct Case {
    std::string key;
    hostkit::CallerOrigin origin;
    std::string window;
    // Refusal text, or the number of records the passing call carries.
    std::variant<std::string, std::size_t> expected;
  };
  // Local in main passes with two records (main and m*); unknown keys, a blocked window and
  // unfitting callers fail with the same ACL text naming the key.
  const Case cases[] = {
      {"plugin:demo|run", LOCAL, "main", std::size_t{2}},
      {"plugin:demo|run", remote_caller("https://game.example/a"), "main", std::size_t{1}},
      {"plugin:demo|run", remote_caller("https://other.example/"), "main",
       "Command plugin:demo|run not allowed by ACL"},
      {"plugin:demo|run", LOCAL, "side", "Command plugin:demo|run not allowed by ACL"},
      {"plugin:demo|nothing", LOCAL, "main", "Command plugin:demo|nothing not allowed by ACL"},
      {"plugin:demo|stop", LOCAL, "blocked", "Command plugin:demo|stop not allowed by ACL"},
      // The channel fetch passes for every caller, with the records that fit if any.
      {std::string(CHANNEL_FETCH), remote_caller("https://other.example/"), "side", std::size_t{0}},
      // Keys without the prefix pass without the tables while no application manifest exists.
      {"greet", remote_caller("https://other.example/"), "side", std::size_t{0}},
      {"PLUGIN:demo|nothing", LOCAL, "side", std::size_t{0}},
      {"", LOCAL, "main", std::size_t{0}},
  };
  for (const auto& c : cases) {
    auto decision = hostkit::decide_command_access(*authority_, c.key, c.window, c.window, c.origin,
                                                   CHANNEL_FETCH);
    if (const auto* refusal = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(decision) << c.key;
      EXPECT_EQ(decision.error(), *refusal);
    } else {
      // The streamed error() is only evaluated when the assertion fails, so it is never read from
      // a passing decision.
      ASSERT_TRUE(decision) << c.key << ": " << decision.error();
      EXPECT_EQ(decision->size(), std::get<std::size_t>(c.expected)) << c.key;
    }
  }
}

// The records of a resolution by their scope ids, which the tests below use as names.
std::vector<std::uint64_t> record_ids(const hostkit::SharedGrants& records) {
  // An empty resolution gives no ids; a record without a scope id shows as 999.
  std::vector<std::uint64_t> ids;
  if (records) {
    for (const auto& record : *records) ids.push_back(record.scope_id.value_or(999));
  }
  return ids;
}

hostkit::CommandGrant named(std::uint64_t id, hostkit::CommandGrant record) {
  record.scope_id = id;
  return record;
}

// Records that fit the same calls are tried once per call; each still goes with the call
// itself, and records that differ in any part fit on their own.
TEST(AlikeRecords, EachFittingRecordGoesWithTheCall) {
  hostkit::AccessTables t;
  // Records differ one part at a time from record 0: local origin, window, URL pattern, window
  // versus web view label, missing compiled pattern, extra web view.
  t.allowed["plugin:demo|run"] = {
      named(0, grant(remote("https://game.example/*"), {"main"})),
      named(1, grant(hostkit::LocalGrantOrigin{}, {"main"})),
      // Like 0, with a pattern compiled on its own.
      named(2, grant(remote("https://game.example/*"), {"main"})),
      named(3, grant(remote("https://game.example/*"), {"side"})),
      named(4, grant(remote("https://game.example/a/*"), {"main"})),
      named(5, grant(remote("https://game.example/*"), {}, {"main"})),
      // A remote origin without a compiled pattern fits no call.
      named(6, hostkit::CommandGrant{.window_labels = test::labels({"main"}),
                                     .origin = hostkit::RemoteGrantOrigin{"https://game.example/*",
                                                                          nullptr}}),
      named(7, grant(hostkit::LocalGrantOrigin{}, {"main"})),
      // Like 0, and for one more web view.
      named(8, grant(remote("https://game.example/*"), {"main"}, {"panel"})),
  };
  auto authority = hostkit::new_command_authority({}, std::move(t));
  struct Case {
    hostkit::CallerOrigin caller;
    std::string window, webview;
    std::vector<std::uint64_t> records;
  };
  // For game.example/b in main/main, records 0, 2, 5 and 8 fit; a caller under /a/ also fits 4.
  // Record 6 never fits, and local records 1 and 7 fit only the local caller.
  const Case cases[] = {
      {remote_caller("https://game.example/b"), "main", "main", {0, 2, 5, 8}},
      {remote_caller("https://game.example/a/x"), "main", "main", {0, 2, 4, 5, 8}},
      {remote_caller("https://game.example/b"), "side", "panel", {3, 8}},
      {remote_caller("https://game.example/b"), "other", "panel", {8}},
      {remote_caller("https://game.example/a/x"), "side", "side", {3}},
      {remote_caller("https://game.example/a/x"), "side", "main", {3, 5}},
      {remote_caller("https://other.example/"), "main", "main", {}},
      {LOCAL, "main", "main", {1, 7}},
      {LOCAL, "side", "side", {}},
  };
  // Twice: the second round gets the sets the first one made.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      auto records = hostkit::resolve_command_access(*authority, "plugin:demo|run", c.window,
                                                     c.webview, c.caller);
      EXPECT_EQ(record_ids(records), c.records) << c.window << " / " << c.webview;
      // A resolution is null exactly when no record fits, never a non-null empty set.
      EXPECT_EQ(records == nullptr, c.records.empty());
    }
  }
}

// However many records a key holds and however many different sets its calls fit, each
// call gets its own records: more sets than the authority keeps, more records than it masks.
TEST(ManyRecords, EveryCallGetsItsFittingRecords) {
  // For count 20, window w3 must resolve to exactly {3, 20}: its own record plus the final *
  // record.
  for (std::uint64_t count : {20u, 70u}) {
    hostkit::AccessTables t;
    auto& records = t.allowed["plugin:demo|run"];
    for (std::uint64_t i = 0; i < count; ++i) {
      // Record i fits only window wi; the * record appended after them fits every window.
      records.push_back(named(i, grant(hostkit::LocalGrantOrigin{}, {"w" + std::to_string(i)})));
    }
    records.push_back(named(count, grant(hostkit::LocalGrantOrigin{}, {"*"})));
    auto authority = hostkit::new_command_authority({}, std::move(t));
    // The second round repeats every lookup, so records kept from the first round must still
    // match.
    for (int round = 0; round < 2; ++round) {
      for (std::uint64_t i = 0; i < count; ++i) {
        std::string window = "w" + std::to_string(i);
        EXPECT_EQ(record_ids(hostkit::resolve_command_access(*authority, "plugin:demo|run", window,
                                                             window, LOCAL)),
                  (std::vector<std::uint64_t>{i, count}))
            << count << " records, window " << window;
      }
    }
  }
}

TEST(ApplicationManifest, OnlyTheWholeReservedKeyCounts) {
  struct Case {
    std::string key;
    bool present;
  };
  const Case cases[] = {
      {"__app-acl__", true},
      {"__app-acl_", false},
      {"__app-acl__ ", false},
      {"_app-acl__", false},
      {"__APP-ACL__", false},
      {"__app-acl__x", false},
      {"x__app-acl__", false},
      {"__app_acl__", false},
      {"", false},
      {std::string("__app-acl__\0", 12), false},
  };
  // Each case builds an authority whose only manifest sits under the tested key.
  for (const auto& c : cases) {
    hostkit::AccessManifests manifests;
    manifests[c.key] = hostkit::AccessManifest{};
    auto authority = hostkit::new_command_authority(std::move(manifests), {});
    EXPECT_EQ(hostkit::has_application_manifest(*authority), c.present) << c.key;
  }
}

// With the reserved manifest present, the unprefixed key greet is checked against the tables
// instead of passing.
TEST(ApplicationManifest, WhenPresentEveryKeyNeedsAGrant) {
  hostkit::AccessManifests manifests;
  manifests[std::string(hostkit::APPLICATION_MANIFEST_KEY)] = hostkit::AccessManifest{};
  hostkit::AccessTables tables;
  tables.allowed["greet"] = {grant(hostkit::LocalGrantOrigin{}, {"main"})};
  auto authority = hostkit::new_command_authority(std::move(manifests), std::move(tables));

  // Window main fits greet's single local record.
  auto granted =
      hostkit::decide_command_access(*authority, "greet", "main", "main", LOCAL, CHANNEL_FETCH);
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->size(), 1u);

  // No greet record fits window side, so the call is refused with the ACL text.
  auto other =
      hostkit::decide_command_access(*authority, "greet", "side", "side", LOCAL, CHANNEL_FETCH);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "Command greet not allowed by ACL");

  // The channel fetch passes even though the tables hold no entry for it.
  EXPECT_TRUE(hostkit::decide_command_access(*authority, CHANNEL_FETCH, "side", "side", LOCAL,
                                             CHANNEL_FETCH));
}

}  // namespace
