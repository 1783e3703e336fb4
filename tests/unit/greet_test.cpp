/*
 * Tests the client's "greet" command in two ways. It is called directly through
 * quorvane::handle_command, which tells whether the name was taken and what the reply got. It is
 * also called through the hostkit bridge with the client's own builder, context and tables. In the
 * bridge test the page's origin and scheme decide whether a framework command passes.
 */
#include <gtest/gtest.h>

#include "build_config.hpp"
#include "core/bridge.hpp"
#include "hostkit_headless/desktop.hpp"
#include "lib.hpp"

namespace {

using nlohmann::json;

// handled is what handle_command returned. answer stays empty unless the command answered through
// the reply.
struct Outcome {
  bool handled = false;
  std::optional<hostkit::CommandAnswer> answer;
};

Outcome send(std::string name, hostkit::CommandPayload args) {
  Outcome outcome;
  // The reply stores whatever answer the command gives into outcome.
  hostkit::CommandReply reply([&](hostkit::CommandAnswer answer) { outcome.answer = answer; });
  outcome.handled = quorvane::handle_command(hostkit::CommandCall(name, std::move(args), reply));
  return outcome;
}

// Names match exactly, so a different letter case or a longer name is not handled and gets no
// answer. Argument errors are prefixed with the argument and command; the number row shows the
// JSON library's own type error passed through.
TEST(Greet, AnswersItsArgumentOrTheArgumentError) {
  const std::string prefix = "invalid args `name` for command `greet`: ";
  struct Case {
    const char* what;
    std::string command;
    hostkit::CommandPayload args;
    bool handled;
    std::optional<hostkit::CommandAnswer> answer;
  };
  const Case cases[] = {
      {"a text", "greet", json{{"name", "abc"}}, true, json("abc")},
      {"the empty text", "greet", json{{"name", ""}}, true, json("")},
      {"letter case differs", "Greet", json{{"name", "abc"}}, false, std::nullopt},
      {"greet as a prefix", "greeting", json{{"name", "abc"}}, false, std::nullopt},
      {"no name", "greet", json::object(), true,
       std::unexpected(prefix + "command greet missing required key name")},
      {"arguments not an object", "greet", json::array({"abc"}), true,
       std::unexpected(prefix + "command greet missing required key name")},
      {"a bytes payload", "greet", std::vector<std::uint8_t>{'a', 'b'}, true,
       std::unexpected(prefix +
                       "command greet expected a value for key name but the IPC call used a "
                       "bytes payload")},
      {"a number", "greet", json{{"name", 5}}, true,
       std::unexpected(prefix + "[json.exception.type_error.302] type must be string, but is "
                                "number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = send(c.command, c.args);
    EXPECT_EQ(outcome.handled, c.handled);
    EXPECT_EQ(outcome.answer, c.answer);
  }
}

}  // namespace

namespace {

// Through the bridge with the client's own tables: greet answers every caller alike, and a
// granted framework command passes only for the maker's HTTPS pages and built-in pages.
TEST(GreetThroughTheBridge, AnswersRemoteAndBuiltInPagesAlike) {
  // The headless desktop is reset before the app starts, so state from other tests is not seen.
  hostkit::headless::reset();
  hostkit::headless::set_user_data_dir(::testing::TempDir());
  auto app = hostkit::headless::start_app(
      hostkit::set_setup_hook(quorvane::assemble_builder(), nullptr), quorvane::build_context());
  ASSERT_TRUE(app);
  // Every call comes from window and webview "main" and carries the app's own invoke key, so only
  // the transport and the command vary. The reply callback keeps the answer.
  auto send_call = [&](std::string command, hostkit::core::CallTransport transport) {
    std::optional<hostkit::CommandAnswer> answer;
    hostkit::core::handle_bridge_call(
        app->state(),
        hostkit::core::BridgeCall{.window_label = "main",
                                  .webview_label = "main",
                                  .transport = std::move(transport),
                                  .command = std::move(command),
                                  .payload = json{{"name", "abc"}},
                                  .callback = 1,
                                  .error = 2,
                                  .invoke_key = app->state()->invoke_key},
        [&](hostkit::core::BridgeReply reply) { answer = reply.answer; });
    return answer;
  };
  const std::string host = quorvane::build::MAKER_HOST;
  // remote is an HTTPS page on the maker's host that posts a message. built_in is the
  // hostkit.localhost origin, and plain_http is the maker's host over plain HTTP.
  const hostkit::core::CallTransport remote =
      hostkit::core::PostedMessageTransport{"https://" + host + "/qvrn/game.php?is_client=1"};
  const hostkit::core::CallTransport built_in =
      hostkit::core::HttpRequestTransport{"http://hostkit.localhost"};
  const hostkit::core::CallTransport plain_http =
      hostkit::core::HttpRequestTransport{"http://" + host};

  // greet answers "abc" from all three origins alike.
  EXPECT_EQ(send_call("greet", remote), hostkit::CommandAnswer(json("abc")));
  EXPECT_EQ(send_call("greet", built_in), hostkit::CommandAnswer(json("abc")));
  EXPECT_EQ(send_call("greet", plain_http), hostkit::CommandAnswer(json("abc")));
  EXPECT_EQ(send_call("plugin:app|version", remote), hostkit::CommandAnswer(json("1.2.5")));
  // The same host over plain HTTP is refused a framework command that the HTTPS page gets, so the
  // scheme counts.
  EXPECT_EQ(
      send_call("plugin:app|version", plain_http),
      hostkit::CommandAnswer(std::unexpected("Command plugin:app|version not allowed by ACL")));
  // A framework command that the tables do not grant is refused even for the HTTPS page.
  EXPECT_EQ(
      send_call("plugin:window|close", remote),
      hostkit::CommandAnswer(std::unexpected("Command plugin:window|close not allowed by ACL")));
}

}  // namespace
