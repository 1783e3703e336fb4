// The "notification" plugin's commands through the command bridge: notifications go to
// the desktop's service at once, and what a desktop cannot offer is a clear error.
#include <gtest/gtest.h>

#include "hostkit_headless/notifications.hpp"
#include "plugin_calls.hpp"

namespace hostkit::backend {

// Lets googletest print a DesktopNotification in failure messages. It sits in the type's own
// namespace so argument-dependent lookup finds it. A notification without an icon prints a
// placeholder instead of an empty field.
void PrintTo(const DesktopNotification& n, std::ostream* out) {
  *out << "{" << n.title << ", " << n.body << ", " << n.icon.value_or("<no icon>") << "}";
}

}  // namespace hostkit::backend

namespace {

namespace headless = hostkit::headless;
using hostkit::backend::DesktopNotification;
using nlohmann::json;
using test::error_of;
using test::value_of;

// Each test starts the notification plugin with the listed command keys granted. Any call that
// fails therefore fails inside the plugin and not at the access check.
class NotificationCommands : public test::PluginCallTest {
 protected:
  void SetUp() override {
    PluginCallTest::SetUp();
    // remove_listener is granted here on purpose. Its call in
    // WhatTheDesktopCannotOfferIsAClearError then reaches the plugin, which answers that it has no
    // such command.
    start(hostkit::new_notification_plugin(),
          {"plugin:notification|batch", "plugin:notification|cancel",
           "plugin:notification|check_permissions", "plugin:notification|create_channel",
           "plugin:notification|delete_channel", "plugin:notification|get_active",
           "plugin:notification|get_pending", "plugin:notification|is_permission_granted",
           "plugin:notification|list_channels", "plugin:notification|notify",
           "plugin:notification|permission_state", "plugin:notification|register_action_types",
           "plugin:notification|register_listener", "plugin:notification|remove_active",
           "plugin:notification|request_permission", "plugin:notification|show",
           // not granted in the client; here only to show that the plugin does not know it
           "plugin:notification|remove_listener"});
  }
};

// Each command gives a fixed answer. cancel answers null whether or not it is given ids.
TEST_F(NotificationCommands, ThePermissionIsAlwaysGrantedAndNothingIsPending) {
  struct Case {
    const char* command;
    json args;
    json expected;
  };
  const Case cases[] = {
      {"is_permission_granted", json::object(), true},
      {"request_permission", json::object(), "granted"},
      {"permission_state", json::object(), "granted"},
      {"check_permissions", json::object(), "granted"},
      {"get_pending", json::object(), json::array()},
      {"cancel", json::object(), nullptr},
      {"cancel", {{"notifications", {1, 2}}}, nullptr},
  };
  // Every case goes through the same "plugin:notification|" prefix. The trace names the command,
  // so a failing row can be told apart from the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(value_of(call(std::string("plugin:notification|") + c.command, c.args)), c.expected);
  }
}

// Only title, body and icon reach the desktop, so tag and silent are dropped without an error. A
// missing or null body becomes an empty string, and a missing icon stays empty.
TEST_F(NotificationCommands, NotificationsGoToTheDesktopInOrder) {
  // The page's Notification passes its web options along; the desktop takes three of them.
  EXPECT_EQ(
      value_of(call("plugin:notification|notify", {{"options",
                                                    {{"title", "Raid starts"},
                                                     {"body", "in 5 minutes"},
                                                     {"icon", "https://game.example/icon.png"},
                                                     {"tag", "raid"},
                                                     {"silent", true}}}})),
      nullptr);
  EXPECT_EQ(value_of(call("plugin:notification|show", {{"options", {{"title", "Only a title"}}}})),
            nullptr);
  // batch sends its entries in list order. A null body is read the same as a missing one.
  EXPECT_EQ(value_of(call(
                "plugin:notification|batch",
                {{"notifications", {{{"title", "One"}, {"body", nullptr}}, {{"title", "Two"}}}}})),
            nullptr);
  // The desktop record holds notify, show and both batch entries in call order. All four went out
  // during their own calls, with nothing queued for later.
  EXPECT_EQ(headless::sent_notifications(),
            (std::vector<DesktopNotification>{
                {"Raid starts", "in 5 minutes", "https://game.example/icon.png"},
                {"Only a title", "", std::nullopt},
                {"One", "", std::nullopt},
                {"Two", "", std::nullopt}}));
}

// Makes every send to the desktop fail with the given reason. The plugin then prefixes that reason
// with its own text before answering the page.
TEST_F(NotificationCommands, AMissingServiceIsAnsweredToThePage) {
  headless::fail("send_notification", "no notification service on the session bus");
  const std::string error =
      "the notification cannot be shown: no notification service on the session bus";
  // notify and batch report a failed send with the same text.
  EXPECT_EQ(error_of(call("plugin:notification|notify", {{"options", {{"title", "t"}}}})), error);
  EXPECT_EQ(error_of(call("plugin:notification|batch", {{"notifications", {{{"title", "t"}}}}})),
            error);
  headless::clear_failure("send_notification");
  EXPECT_EQ(value_of(call("plugin:notification|notify", {{"options", {{"title", "back"}}}})),
            nullptr);
  // Only the notification sent after the failure was cleared is recorded. The two failed calls
  // left nothing behind.
  EXPECT_EQ(headless::sent_notifications().size(), 1u);
}

// The schedule key makes notify refuse instead of showing at once. The final check proves that
// nothing reached the desktop, including that refused notification.
TEST_F(NotificationCommands, WhatTheDesktopCannotOfferIsAClearError) {
  const std::string no_channels = "notification channels are not supported on this desktop";
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"create_channel", {{"id", "raids"}, {"name", "Raids"}, {"importance", 4}}, no_channels},
      {"delete_channel", {{"id", "raids"}}, no_channels},
      {"list_channels", json::object(), no_channels},
      {"get_active", json::object(),
       "listing shown notifications is not supported on this desktop"},
      {"remove_active", json::object(),
       "removing shown notifications is not supported on this desktop"},
      {"remove_active",
       {{"notifications", {{{"id", 1}}}}},
       "removing shown notifications is not supported on this desktop"},
      {"register_action_types",
       {{"types", json::array()}},
       "notification actions are not supported on this desktop"},
      {"register_listener",
       {{"event", "actionPerformed"}, {"handler", 3}},
       "notification events are not supported on this desktop"},
      {"notify",
       {{"options", {{"title", "later"}, {"schedule", {{"at", {{"date", "x"}}}}}}}},
       "scheduled notifications are not supported on this desktop"},
      {"remove_listener",
       {{"event", "actionPerformed"}, {"handler", 3}},
       "Command remove_listener not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(error_of(call(std::string("plugin:notification|") + c.command, c.args)), c.error);
  }
  EXPECT_TRUE(headless::sent_notifications().empty());
}

// A bytes payload gets a different error per command: notify names the key it needed, while cancel
// only asks for an object. cancel accepts only a list of numeric ids, so a string or a list of
// strings is refused.
TEST_F(NotificationCommands, BadArgumentsAreAnsweredAndShowNothing) {
  struct Case {
    const char* command;
    hostkit::CommandPayload args;
    std::string error;
  };
  const Case cases[] = {
      {"notify", std::vector<std::uint8_t>{7},
       "expected a JSON object with key options, got bytes"},
      {"notify", json::object(), "missing required key options"},
      {"notify", json{{"options", "Raid"}}, "a notification must be an object"},
      {"notify", json{{"options", json::object()}}, "missing required key title"},
      {"show", json{{"options", {{"title", 1}}}}, "key title must be a string"},
      {"notify", json{{"options", {{"title", "t"}, {"body", 2}}}}, "key body must be a string"},
      {"notify", json{{"options", {{"title", "t"}, {"icon", json::array()}}}},
       "key icon must be a string"},
      {"batch", json::object(), "missing required key notifications"},
      {"batch", json{{"notifications", {{"title", "t"}}}}, "key notifications must be a list"},
      // every entry is read before the first is shown
      {"batch", json{{"notifications", {{{"title", "fine"}}, {{"body", "no title"}}}}},
       "missing required key title"},
      {"cancel", json{{"notifications", "all"}},
       "key notifications must be a list of notification ids"},
      {"cancel", json{{"notifications", {"1"}}},
       "key notifications must be a list of notification ids"},
      {"cancel", std::vector<std::uint8_t>{}, "expected a JSON object, got bytes"},
  };
  for (const Case& c : cases) {
    // The trace holds the error as well as the command, because several rows share a command.
    SCOPED_TRACE(c.command + std::string(" ") + c.error);
    EXPECT_EQ(error_of(call(std::string("plugin:notification|") + c.command, c.args)), c.error);
  }
  // No bad call, not even a batch whose first entry was valid, showed anything.
  EXPECT_TRUE(headless::sent_notifications().empty());
}

}  // namespace
