/*
 * Tests the command helpers. read_command_arg takes one text argument out of a call's payload and
 * returns either the text or an error naming the command and key, without answering the call.
 * format_text fills a template's first placeholder, and reply_value and reply_result answer a call
 * through its CommandReply. RecordedCall gives each call a reply that writes every answer as text
 * into a shared list for the test to read.
 */
#include "hostkit/command_args.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using hostkit::CommandAnswer;
using hostkit::CommandCall;
using hostkit::CommandPayload;
using hostkit::CommandReply;
using nlohmann::json;

// A call whose answers are kept for the test to read, each written out as text.
struct RecordedCall {
  // Declared before call so it is initialized before the reply lambda copies it. Both the lambda
  // and the test hold the shared list.
  std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
  CommandCall call;

  RecordedCall(std::string name, CommandPayload args)
      : call(std::move(name), std::move(args), CommandReply([sink = answers](CommandAnswer answer) {
               // A value is recorded as "value" plus compact JSON, an error as "error" plus its
               // message.
               sink->push_back(answer ? "value " + answer->dump() : "error " + answer.error());
             })) {}
};

// Puts success and failure in one string, so each case compares a single value.
std::string shown(const std::expected<std::string, std::string>& arg) {
  return arg ? "text " + *arg : "error " + arg.error();
}

// Every read error starts with this prefix; the rest depends on the cause.
const std::string PREFIX = "invalid args `name` for command `greet`: ";
const std::string MISSING = PREFIX + "command greet missing required key name";
const std::string BYTES =
    PREFIX + "command greet expected a value for key name but the IPC call used a bytes payload";
// nlohmann's type_error 302 message; each case appends the actual JSON type name.
const std::string NOT_A_TEXT =
    PREFIX + "[json.exception.type_error.302] type must be string, but is ";

// Only an object whose "name" key holds a string succeeds. Any other JSON shape counts as a
// missing key, any bytes payload, even an empty one, gives the bytes error, and a non-string value
// gives the type error.
TEST(ReadCommandArg, ReadsATextOrTellsWhyNot) {
  struct Case {
    const char* what;
    CommandPayload args;
    std::string result;
  };
  const Case cases[] = {
      {"a text", json{{"name", "abc"}}, "text abc"},
      {"an empty text", json{{"name", ""}}, "text "},
      {"a text beside other keys", json{{"age", 3}, {"name", "李雷"}}, "text 李雷"},
      {"no key name", json{{"Name", "abc"}}, "error " + MISSING},
      {"an empty object", json::object(), "error " + MISSING},
      {"an array", json::array({"abc"}), "error " + MISSING},
      {"a bare text", json("abc"), "error " + MISSING},
      {"null", json(nullptr), "error " + MISSING},
      {"bytes", std::vector<std::uint8_t>{'a', 'b'}, "error " + BYTES},
      {"no bytes", std::vector<std::uint8_t>{}, "error " + BYTES},
      {"a number", json{{"name", 5}}, "error " + NOT_A_TEXT + "number"},
      {"a null value", json{{"name", nullptr}}, "error " + NOT_A_TEXT + "null"},
      {"a list", json{{"name", json::array({"abc"})}}, "error " + NOT_A_TEXT + "array"},
      {"an object value", json{{"name", {{"first", "a"}}}}, "error " + NOT_A_TEXT + "object"},
  };
  for (const auto& test : cases) {
    RecordedCall recorded("greet", test.args);
    EXPECT_EQ(shown(hostkit::read_command_arg(recorded.call, "greet", "name")), test.result)
        << test.what;
    // Reading answers nothing; the handler decides.
    EXPECT_TRUE(recorded.answers->empty()) << test.what;
  }
}

// The command and key given to read_command_arg appear in the error both quoted in the prefix and
// plain in the detail.
TEST(ReadCommandArg, NamesTheCommandAndKeyItWasAskedFor) {
  RecordedCall recorded("wave", json::object());
  EXPECT_EQ(shown(hostkit::read_command_arg(recorded.call, "wave", "hand")),
            "error invalid args `hand` for command `wave`: command wave missing required key hand");
}

// Only the first {} is replaced. A {} inside the argument is not expanded again, and a template
// without a placeholder comes back unchanged.
TEST(FormatText, FillsTheFirstPlaceholder) {
  struct Case {
    std::string_view template_text, arg, text;
  };
  const Case cases[] = {
      {"{}", "abc", "abc"},
      {"{}", "", ""},
      {"Hello, {}!", "you", "Hello, you!"},
      {"{} and {}", "one", "one and {}"},
      {"{}", "{}", "{}"},
      {"no placeholder", "abc", "no placeholder"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(hostkit::format_text(test.template_text, test.arg), test.text)
        << test.template_text << " / " << test.arg;
  }
}

// reply_value sends a JSON string, while reply_result sends either the value or the error. Each
// case must record exactly one answer.
TEST(CommandReplies, AnswerTheCallWithAValueOrAnError) {
  struct Case {
    const char* what;
    void (*reply)(const CommandCall&);
    std::string answer;
  };
  const Case cases[] = {
      {"a value", [](const CommandCall& call) { hostkit::reply_value(call, "abc"); },
       "value \"abc\""},
      {"a result's value",
       [](const CommandCall& call) {
         hostkit::reply_result(call, json{{"ok", true}});
       },
       "value {\"ok\":true}"},
      {"a result's error",
       [](const CommandCall& call) {
         hostkit::reply_result(call, std::unexpected(std::string("it failed")));
       },
       "error it failed"},
  };
  for (const auto& test : cases) {
    RecordedCall recorded("greet", json::object());
    // command_name returns the name the call was built with.
    EXPECT_EQ(hostkit::command_name(recorded.call), "greet");
    test.reply(recorded.call);
    EXPECT_EQ(*recorded.answers, std::vector<std::string>{test.answer}) << test.what;
  }
}

}  // namespace
