#include <gtest/gtest.h>

#include "lib.hpp"

namespace {

using nlohmann::json;

struct Outcome {
  bool handled = false;
  std::optional<hostkit::CommandAnswer> answer;
};

Outcome send(std::string name, hostkit::CommandPayload args) {
  Outcome outcome;
  hostkit::CommandReply reply([&](hostkit::CommandAnswer answer) { outcome.answer = answer; });
  outcome.handled = quorvane::handle_command(hostkit::CommandCall(name, std::move(args), reply));
  return outcome;
}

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
