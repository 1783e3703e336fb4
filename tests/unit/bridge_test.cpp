/*
 * Drives the bridge's call handler end to end against a headless application started with a fixed
 * set of command grants and an extra window named "other". Each test sends calls through the
 * fixture's call helper. That helper hands handle_bridge_call a BridgeCall with fixed value and
 * error callback ids, captures the single reply, and lets value_of or error_of read it while
 * checking which callback id was answered. The tests cover the access rule per caller origin and
 * window, the order of address, key and table checks, dispatch errors, window and path commands,
 * event listeners across navigations, and channel data.
 */
#include "core/bridge.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "headless_app.hpp"
#include "plugin_calls.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::core::BridgeCall;
using hostkit::core::BridgeReply;
using hostkit::core::HttpRequestTransport;
using hostkit::core::PostedMessageTransport;
using nlohmann::json;

// Distinct ids let value_of and error_of tell whether the bridge answered through the value
// callback or the error callback.
constexpr std::uint32_t VALUE_ID = 11;
constexpr std::uint32_t ERROR_ID = 12;

class Bridge : public test::HeadlessTest {
 protected:
  void start(hostkit::AppBuilder builder = hostkit::new_app_builder()) {
    auto context = test::minimal_context();
    // The extra window gives the tests a caller on the same application that the access checks
    // refuse, as the cases below show.
    context.settings.windows.push_back(hostkit::WindowSettings{
        .label = "other", .start_url = hostkit::BuiltInPath{"/index.html"}, .title = "Other"});
    // The grants include plugin:app|nothing and plugin:global-shortcut|register, for which no
    // command or plugin exists, so a call can pass the tables and still fail in dispatch.
    context.authority = hostkit::new_command_authority(
        {}, test::grants_for({"plugin:app|name", "plugin:app|nothing", "plugin:window|title",
                              "plugin:window|inner_size", "plugin:window|set_title",
                              "plugin:path|join", "plugin:event|listen", "plugin:event|emit",
                              "plugin:global-shortcut|register"}));
    auto app = headless::start_app(std::move(builder), std::move(context));
    ASSERT_TRUE(app);
    app_ = *app;
  }

  // Sends one call and gives what came back, if anything.
  std::optional<BridgeReply> call(
      std::string command, json args = json::object(),
      hostkit::core::CallTransport transport = HttpRequestTransport{"http://hostkit.localhost"},
      std::string window = "main", std::optional<std::string> key = std::nullopt) {
    std::optional<BridgeReply> reply;
    hostkit::core::handle_bridge_call(
        app_->state(),
        BridgeCall{.window_label = window,
                   .webview_label = window,
                   .transport = std::move(transport),
                   .command = std::move(command),
                   .payload = std::move(args),
                   .callback = VALUE_ID,
                   .error = ERROR_ID,
                   .invoke_key = key.value_or(app_->state()->invoke_key)},
        [&](BridgeReply answer) {
          // A second invocation of the reply handler fails the test instead of silently replacing
          // the first answer.
          EXPECT_FALSE(reply) << "answered twice";
          reply = std::move(answer);
        });
    // Stays empty when the bridge drops the call without invoking the handler, as it does for a
    // wrong invoke key.
    return reply;
  }

  std::optional<hostkit::AppRef> app_;
};

std::string error_of(const std::optional<BridgeReply>& reply) {
  if (!reply) return "<no answer>";
  EXPECT_EQ(reply->callback_id, ERROR_ID);
  // A value where an error was expected comes back as "<value ...>" text, so the failing
  // comparison shows what was answered.
  return reply->answer ? "<value " + reply->answer->dump() + ">" : reply->answer.error();
}

json value_of(const std::optional<BridgeReply>& reply) {
  if (!reply || !reply->answer) {
    ADD_FAILURE() << (reply ? reply->answer.error() : "no answer");
    // Null makes the caller's comparison fail without reading an answer that is not there.
    return nullptr;
  }
  EXPECT_EQ(reply->callback_id, VALUE_ID);
  return *reply->answer;
}

TEST_F(Bridge, AppliesTheAccessRuleToEachCaller) {
  start();
  struct Case {
    const char* what;
    hostkit::core::CallTransport transport;
    const char* window;
    bool passes;
  };
  // The built-in host passes on any port. The maker's host passes only over https on the default
  // port, and a posted call is judged by its document address. Window "other" is refused even from
  // the built-in page.
  const Case cases[] = {
      {"built-in page", HttpRequestTransport{"http://hostkit.localhost"}, "main", true},
      {"built-in page, other port", HttpRequestTransport{"http://hostkit.localhost:1430"}, "main",
       true},
      {"maker's page", HttpRequestTransport{"https://game.example"}, "main", true},
      {"maker's page, posted", PostedMessageTransport{"https://game.example/deep/p?x=1"}, "main",
       true},
      {"maker's host over http", HttpRequestTransport{"http://game.example"}, "main", false},
      {"another host, posted", PostedMessageTransport{"https://evil.example/"}, "main", false},
      {"another port", HttpRequestTransport{"https://game.example:8443"}, "main", false},
      {"another window", HttpRequestTransport{"https://game.example"}, "other", false},
      {"built-in page, another window", HttpRequestTransport{"http://hostkit.localhost"}, "other",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = call("plugin:app|name", json::object(), c.transport, c.window);
    if (c.passes) {
      EXPECT_EQ(value_of(reply), "Probe");
    } else {
      EXPECT_EQ(error_of(reply), "Command plugin:app|name not allowed by ACL");
    }
  }
}

TEST_F(Bridge, AnswersTheDispatchErrorsOfPassingCalls) {
  // The handler takes only "echo" and returns false for any other name, so such names fall through
  // to the not-found error.
  start(hostkit::set_command_handler(hostkit::new_app_builder(), [](hostkit::CommandCall c) {
    if (c.name() != "echo") return false;
    c.reply().send(std::get<json>(c.args()));
    return true;
  }));
  // Granted names reach dispatch and fail there. Names not granted, including a case variant of a
  // granted one, stop at the tables with the ACL error.
  EXPECT_EQ(error_of(call("plugin:global-shortcut|register")), "plugin global-shortcut not found");
  EXPECT_EQ(error_of(call("plugin:app|nothing")), "Command nothing not found");
  EXPECT_EQ(error_of(call("plugin:app|version")), "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ(error_of(call("plugin:App|name")), "Command plugin:App|name not allowed by ACL");
  EXPECT_EQ(error_of(call("greet")), "Command greet not found");
  EXPECT_EQ(
      value_of(call("echo", {{"a", 1}}, PostedMessageTransport{"https://evil.example/"}, "other")),
      (json{{"a", 1}}))
      << "application commands pass for every caller";
}

TEST_F(Bridge, CallerAddressErrorsComeBeforeTheTablesAndAWrongKeyGetsNoAnswer) {
  start();
  // A missing or unparsable Origin header gets its own error rather than the ACL refusal.
  EXPECT_EQ(error_of(call("plugin:app|name", {}, HttpRequestTransport{std::nullopt})),
            "missing Origin header");
  EXPECT_EQ(error_of(call("plugin:app|name", {}, HttpRequestTransport{"not a url"})),
            "Origin header is not a valid URL");
  // A key that differs from the application's invoke key gets no reply at all, not even an error.
  EXPECT_FALSE(call("plugin:app|name", {}, HttpRequestTransport{"http://hostkit.localhost"}, "main",
                    "wrong-key-wrong-key-")
                   .has_value());
  EXPECT_FALSE(
      call("greet", {}, HttpRequestTransport{"http://hostkit.localhost"}, "main", "").has_value());
}

TEST_F(Bridge, WindowAndPathCommandsAnswerForTheCallersWindow) {
  start();
  EXPECT_EQ(value_of(call("plugin:window|title")), "Probe");
  EXPECT_EQ(value_of(call("plugin:window|inner_size")), (json{{"width", 800}, {"height", 600}}));
  // Makes the window facts lookup fail with this message, which the title command then returns as
  // its error.
  headless::fail("window_facts", "window gone");
  EXPECT_EQ(error_of(call("plugin:window|title")), "window gone");
  // Joining a, b/../c and d/ folds the .. step and drops the trailing slash, giving a/c/d.
  EXPECT_EQ(value_of(call("plugin:path|join", {{"paths", {"a", "b/../c", "d/"}}})), "a/c/d");
  // A string where a list of paths is expected is refused.
  EXPECT_THAT(error_of(call("plugin:path|join", {{"paths", "a"}})), ::testing::HasSubstr("list"));
}

TEST_F(Bridge, EmittedEventsRunTheListenersCallbackAsData) {
  start();
  auto listened = call("plugin:event|listen", {{"event", "score:changed"}, {"handler", 7}});
  ASSERT_TRUE(value_of(listened).is_number());
  // A name holding quotes and parentheses is refused when the listener is registered.
  EXPECT_THAT(
      error_of(call("plugin:event|listen", {{"event", "x\");alert(1);//"}, {"handler", 7}})),
      ::testing::HasSubstr("event names"));
  // The payload goes into the script as JSON data, so its quote and closing-tag characters stay
  // inside a string literal. The one script run in window main passes handler 7 and an event
  // object with id 1.
  value_of(call("plugin:event|emit", {{"event", "score:changed"}, {"payload", "</script>\"'"}}));
  const auto& scripts = headless::window("main")->view.scripts_run;
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0],
            "window.__HOSTKIT_INTERNALS__.runCallback(7, "
            "{\"event\":\"score:changed\",\"id\":1,\"payload\":\"</script>\\\"'\"});");
  EXPECT_TRUE(headless::window("other")->view.scripts_run.empty());
}

// The next document numbers its callbacks from 1 again: a listener of the one before must not
// run the same id there.
TEST_F(Bridge, ListenersGoWithTheirDocument) {
  start();
  const auto& scripts = headless::window("main")->view.scripts_run;
  auto emit = [&] {
    value_of(call("plugin:event|emit", {{"event", "tick"}, {"payload", 1}}));
    return scripts.size();
  };
  // emit returns the number of scripts run so far in window main, so each listener that fires adds
  // one.
  value_of(call("plugin:event|listen", {{"event", "tick"}, {"handler", 3}}));
  ASSERT_EQ(emit(), 1u);

  headless::navigate("main", "https://game.example/b");
  EXPECT_EQ(emit(), 1u) << "the new document's callback 3 is not the listener's";

  // Each load of the page listens once: reloads do not pile listeners up.
  for (int load = 0; load < 3; ++load) {
    // Each navigation drops the previous load's listener, so after three loads a single listener
    // remains and the next emit takes the count from 1 to 2.
    headless::navigate("main", "https://game.example/b");
    value_of(call("plugin:event|listen", {{"event", "tick"}, {"handler", 3}}));
  }
  EXPECT_EQ(emit(), 2u);
  // Another window's navigation leaves this one's listener be.
  headless::navigate("other", "https://game.example/c");
  EXPECT_EQ(emit(), 3u);
}

TEST_F(Bridge, ATitleWithNulIsRefusedAndChangesNothing) {
  start();
  // Built with an explicit length so the NUL stays in the three-character string; a plain literal
  // would end at it.
  std::string title("A\0B", 3);
  EXPECT_EQ(error_of(call("plugin:window|set_title", {{"value", title}})),
            "a window title cannot hold a NUL character");
  EXPECT_EQ(headless::window("main")->title, "Probe");
}

TEST_F(Bridge, ChannelDataGoesOnlyToTheViewThatOwnsIt) {
  start();
  auto& state = *app_->state();
  auto main = hostkit::find_window(*app_, "main");
  // The channel belongs to window main's state, and fetches are checked against that owner.
  std::uint32_t channel = hostkit::core::open_channel(state, main->state());
  const std::uint8_t data[] = {'h', 'i', 0};
  hostkit::core::send_channel_data(state, channel, data);

  const std::string fetch = "plugin:__hostkit|fetch_channel_data";
  // A fetch from window "other" is answered as if the channel did not exist.
  EXPECT_EQ(error_of(call(fetch, {{"id", channel}}, HttpRequestTransport{"https://game.example"},
                          "other")),
            "channel not found");
  // An id that no channel was opened under gets the same error.
  EXPECT_EQ(error_of(call(fetch, {{"id", channel + 1}})), "channel not found");
  // The fetch command needs no grant: it passes even for a caller the tables refuse.
  EXPECT_EQ(
      value_of(call(fetch, {{"id", channel}}, PostedMessageTransport{"https://evil.example/"})),
      (json{{"data", "aGkA"}}));
  EXPECT_EQ(value_of(call(fetch, {{"id", channel}})), (json{{"data", ""}})) << "data goes once";
}

}  // namespace
