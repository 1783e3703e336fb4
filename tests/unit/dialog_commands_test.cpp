// The "dialog" plugin's commands through the command bridge: message boxes and file
// choosers shown on a worker of the async run time and answered from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "hostkit_headless/file_dialogs.hpp"
#include "hostkit_headless/message_boxes.hpp"
#include "plugin_calls.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::MessageBoxKind;
using hostkit::backend::BoxAnswer;
using hostkit::backend::CustomButton;
using hostkit::backend::Dismissed;
using hostkit::backend::FileDialogMode;
using hostkit::backend::StandardButton;
using nlohmann::json;
using Paths = std::vector<std::filesystem::path>;
using test::error_of;
using test::value_of;
using ::testing::StartsWith;

// Each test starts the dialog plugin with these grants. call gives an answer that value_of and
// error_of read. send gives a pending call that can be checked and waited on.
class DialogCommands : public test::PluginCallTest {
 protected:
  void SetUp() override {
    PluginCallTest::SetUp();
    // "alert" is granted only to reach the plugin with a command it does not know.
    start(hostkit::new_dialog_plugin(),
          {"plugin:dialog|message", "plugin:dialog|ask", "plugin:dialog|confirm",
           "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|alert"});
  }
};

// Every message box shown from now on answers with this button. The answer is captured by value,
// so the responder stays valid after this returns.
void answer_boxes(BoxAnswer answer) {
  headless::set_message_box_responder([answer](const headless::ShownBox&) { return answer; });
}

// Every file chooser shown from now on returns these paths. The cancelled rows show that an empty
// list is answered as null.
void choose(Paths paths) {
  headless::set_file_dialog_responder([paths](const headless::ShownFileDialog&) { return paths; });
}

// All three box commands are checked against every outcome. The page names "Go" and "Stay", so a
// custom button is told apart by label. Only OK, Yes and the button labelled like okLabel answer
// true.
TEST_F(DialogCommands, BoxesAnswerTrueOnlyForTheOkButton) {
  struct Outcome {
    const char* what;
    std::optional<BoxAnswer> answer;  // none: the box cannot be shown
    bool expected;
  };
  const Outcome outcomes[] = {
      {"OK", StandardButton::ok, true},
      {"Yes", StandardButton::yes, true},
      {"the OK-labelled button", CustomButton{"Go"}, true},
      {"the cancel-labelled button", CustomButton{"Stay"}, false},
      {"Cancel", StandardButton::cancel, false},
      {"No", StandardButton::no, false},
      {"dismissed", Dismissed{}, false},
      {"cannot be shown", std::nullopt, false},
  };
  for (const char* command : {"message", "ask", "confirm"}) {
    for (const Outcome& outcome : outcomes) {
      SCOPED_TRACE(std::string(command) + ", " + outcome.what);
      // The "cannot be shown" row sets a failure that persists, so each row clears it first;
      // setting a responder alone would not undo it.
      headless::clear_failure("show_message_box");
      if (outcome.answer) {
        answer_boxes(*outcome.answer);
      } else {
        // A box that cannot be shown still answers false rather than an error, as the expected
        // column shows.
        headless::fail("show_message_box", "no display");
      }
      auto answer = call(std::string("plugin:dialog|") + command,
                         json{{"message", "m"}, {"okLabel", "Go"}, {"cancelLabel", "Stay"}});
      EXPECT_EQ(value_of(answer), outcome.expected);
    }
  }
}

// Defaults the rows show: an absent or null title gives "Probe" and an absent kind gives
// information. confirm fills in "OK"/"Cancel" and ask fills in "Yes"/"No". message has no labels
// unless the page names one, and gets "OK" once only a cancel label is named. "info" reads as
// information, and null members count as absent.
TEST_F(DialogCommands, BoxesCarryThePagesTextsKindAndLabels) {
  struct Case {
    const char* command;
    json args;
    const char* title;
    MessageBoxKind kind;
    std::optional<std::string> ok_label, cancel_label;
  };
  const Case cases[] = {
      // window.alert and window.confirm send the message alone
      {"message", {{"message", "Hi"}}, "Probe", MessageBoxKind::information, {}, {}},
      {"confirm", {{"message", "Hi"}}, "Probe", MessageBoxKind::information, "OK", "Cancel"},
      {"ask", {{"message", "Hi"}}, "Probe", MessageBoxKind::information, "Yes", "No"},
      {"message",
       {{"message", "Hi"}, {"title", "T"}, {"kind", "warning"}, {"okLabel", "Fine"}},
       "T",
       MessageBoxKind::warning,
       "Fine",
       {}},
      {"message",
       {{"message", "Hi"}, {"cancelLabel", "Nope"}},
       "Probe",
       MessageBoxKind::information,
       "OK",
       "Nope"},
      {"ask",
       {{"message", "Hi"}, {"kind", "error"}, {"okLabel", "Sure"}},
       "Probe",
       MessageBoxKind::error,
       "Sure",
       "No"},
      {"confirm",
       {{"message", "Hi"},
        {"title", "继续?"},
        {"kind", "info"},
        {"okLabel", "A"},
        {"cancelLabel", "B"}},
       "继续?",
       MessageBoxKind::information,
       "A",
       "B"},
      {"confirm",
       {{"message", "Hi"}, {"title", nullptr}, {"kind", nullptr}, {"okLabel", nullptr}},
       "Probe",
       MessageBoxKind::information,
       "OK",
       "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    // Earlier rows' boxes are forgotten, so boxes[0] is this row's box and the size counts only
    // it.
    headless::forget_message_boxes();
    // The answer is not compared here; only the one box the call showed is checked.
    value_of(call(std::string("plugin:dialog|") + c.command, c.args));
    auto boxes = headless::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const hostkit::backend::BoxRequest& box = boxes[0].request;
    EXPECT_EQ(box.message, "Hi");
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.kind, c.kind);
    EXPECT_EQ(box.ok_label, c.ok_label);
    EXPECT_EQ(box.cancel_label, c.cancel_label);
    // The box is parented to the calling page's window "main".
    EXPECT_EQ(box.parent, headless::window_id("main"));
  }
}

// The responder blocks its thread until closed is set, so the test can act while the box stays
// open.
TEST_F(DialogCommands, AnOpenBoxHoldsAWorkerNotTheLoop) {
  std::promise<void> shown, closed;
  // The future is shared so the responder can hold a copy; a plain std::future is move-only and
  // its wait would need a mutable lambda.
  auto close = closed.get_future().share();
  headless::set_message_box_responder([&shown, close](const headless::ShownBox& box) -> BoxAnswer {
    shown.set_value();
    // Held open only off the loop thread, so a box shown on it fails the test, not hangs it.
    if (box.thread_name.starts_with("hostkit-worker-")) close.wait();
    return StandardButton::yes;
  });
  // send returns without waiting for the answer, which is checked later through pending.
  auto pending = send("plugin:dialog|ask", json{{"message", "Sure?"}});
  // The test waits at most five seconds for the box, so a box that is never shown fails the test
  // instead of hanging it.
  ASSERT_EQ(shown.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

  // The call has returned with the box still open, and the loop goes on.
  EXPECT_FALSE(pending->answered());
  bool ran = false;
  // The posted task runs on the next pump, so an open box does not block the loop.
  hostkit::backend::post_to_loop([&ran] { ran = true; });
  headless::pump();
  EXPECT_TRUE(ran);
  // Another dialog call is still answered while the first box is open, here with an argument
  // error.
  EXPECT_EQ(error_of(call("plugin:dialog|confirm", json{{"message", 1}})),
            "key message must be a string");

  // Releasing the responder lets it answer Yes, which the pending ask turns into true.
  closed.set_value();
  EXPECT_EQ(value_of(pending->wait()), true);
  auto boxes = headless::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0].thread_name, StartsWith("hostkit-worker-"));
}

// A single open, a folder and save each answer one path string. open with multiple answers a list,
// even when only one path is chosen. An empty choice answers null.
TEST_F(DialogCommands, ChoosersAnswerThePathsOrNull) {
  struct Case {
    const char* what;
    const char* command;
    json options;
    Paths chosen;
    json expected;
  };
  const Case cases[] = {
      {"one file", "open", json::object(), {"/home/p/save.dat"}, "/home/p/save.dat"},
      {"several files",
       "open",
       {{"multiple", true}},
       {"/home/p/a.png", "/home/p/b.png"},
       {"/home/p/a.png", "/home/p/b.png"}},
      {"one of several allowed", "open", {{"multiple", true}}, {"/home/p/a"}, {"/home/p/a"}},
      {"a folder", "open", {{"directory", true}}, {"/home/p/shots"}, "/home/p/shots"},
      {"open cancelled", "open", {{"multiple", true}}, {}, nullptr},
      {"save", "save", json::object(), {"/home/p/new.txt"}, "/home/p/new.txt"},
      // a save names one file, whatever the page asks for
      {"save ignores multiple", "save", {{"multiple", true}}, {"/home/p/n.txt"}, "/home/p/n.txt"},
      {"save cancelled", "save", json::object(), {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    choose(c.chosen);
    EXPECT_EQ(value_of(call(std::string("plugin:dialog|") + c.command, {{"options", c.options}})),
              c.expected);
  }
  // This drops the responder set by choose, as the streamed message states, so the next chooser
  // has none. The null options are read as absent.
  headless::forget_file_dialogs();
  EXPECT_EQ(value_of(call("plugin:dialog|open", {{"options", nullptr}})), nullptr)
      << "without a responder the chooser is cancelled";
}

// An open with every option and a save with none are sent; the headless desktop records both
// requests in the order they were shown.
TEST_F(DialogCommands, ChoosersCarryThePagesOptions) {
  value_of(call("plugin:dialog|open", {{"options",
                                        {{"title", "Load replay"},
                                         {"defaultPath", "/home/p/replays"},
                                         {"multiple", true},
                                         {"directory", false},
                                         {"recursive", true},
                                         {"filters",
                                          {{{"name", "Replays"}, {"extensions", {"rep", "rep2"}}},
                                           {{"name", "All"}, {"extensions", {"*"}}}}}}}}));
  value_of(call("plugin:dialog|save", {{"options", json::object()}}));
  auto shown = headless::shown_file_dialogs();
  ASSERT_EQ(shown.size(), 2u);
  const hostkit::backend::FileDialogRequest& open = shown[0].request;
  EXPECT_EQ(open.mode, FileDialogMode::open);
  EXPECT_EQ(open.title, "Load replay");
  EXPECT_EQ(open.default_path, std::filesystem::path("/home/p/replays"));
  EXPECT_TRUE(open.multiple);
  EXPECT_FALSE(open.directory);
  // Only the first filter's extensions are compared; the second filter is checked by name.
  ASSERT_EQ(open.filters.size(), 2u);
  EXPECT_EQ(open.filters[0].name, "Replays");
  EXPECT_EQ(open.filters[0].extensions, (std::vector<std::string>{"rep", "rep2"}));
  EXPECT_EQ(open.filters[1].name, "All");
  EXPECT_EQ(open.parent, headless::window_id("main"));
  // Choosers are shown on a worker thread, as boxes are.
  EXPECT_THAT(shown[0].thread_name, StartsWith("hostkit-worker-"));

  const hostkit::backend::FileDialogRequest& save = shown[1].request;
  EXPECT_EQ(save.mode, FileDialogMode::save);
  // Absent options leave the title and default path empty and the filter list empty.
  EXPECT_FALSE(save.title);
  EXPECT_FALSE(save.default_path);
  EXPECT_TRUE(save.filters.empty());
}

// A chooser that fails answers an error made of a fixed prefix and the failure's text.
TEST_F(DialogCommands, AChooserThatCannotAnswerIsAnError) {
  headless::fail("show_file_dialog", "no portal");
  EXPECT_EQ(error_of(call("plugin:dialog|open", {{"options", json::object()}})),
            "the file chooser cannot be shown: no portal");
  headless::clear_failure("show_file_dialog");
  // A file name may be any bytes; the page's answer is JSON text.
  choose({"/home/p/ok.txt", "/home/p/bad-\xff.txt"});
  EXPECT_EQ(error_of(call("plugin:dialog|open", {{"options", {{"multiple", true}}}})),
            "the chosen path is not valid UTF-8");
}

// Each row must be answered with its error text. Since nothing is shown for any row, arguments are
// checked before any box or chooser appears.
TEST_F(DialogCommands, BadArgumentsAreAnsweredAndShowNothing) {
  const std::string filters_shape =
      "key filters must be a list of objects with a name and a list of extensions";
  struct Case {
    const char* command;
    // The payload is either JSON or raw bytes, as the byte rows show.
    hostkit::CommandPayload args;
    std::string error;
  };
  // A non-object, such as an array, reads as having no message key. Byte payloads get their own
  // texts. Every malformed filter, at whatever depth, gives the same filters_shape text.
  const Case cases[] = {
      {"message", std::vector<std::uint8_t>{1, 2},
       "expected a JSON object with key message, got bytes"},
      {"message", json::object(), "missing required key message"},
      {"ask", json::array({"Sure?"}), "missing required key message"},
      {"confirm", json{{"message", 5}}, "key message must be a string"},
      {"ask", json{{"message", "m"}, {"title", 3}}, "key title must be a string"},
      {"message", json{{"message", "m"}, {"okLabel", true}}, "key okLabel must be a string"},
      {"confirm", json{{"message", "m"}, {"cancelLabel", {1}}}, "key cancelLabel must be a string"},
      {"confirm", json{{"message", "m"}, {"kind", "fatal"}},
       "key kind must be \"info\", \"warning\" or \"error\""},
      {"message", json{{"message", "m"}, {"kind", 2}}, "key kind must be a string"},
      {"save", std::vector<std::uint8_t>{}, "expected a JSON object, got bytes"},
      {"open", json("x"), "expected a JSON object"},
      {"open", json{{"options", "x"}}, "key options must be an object"},
      {"open", json{{"options", {{"multiple", "yes"}}}}, "key multiple must be true or false"},
      {"open", json{{"options", {{"directory", 1}}}}, "key directory must be true or false"},
      {"save", json{{"options", {{"title", false}}}}, "key title must be a string"},
      {"save", json{{"options", {{"defaultPath", 1}}}}, "key defaultPath must be a string"},
      {"open", json{{"options", {{"filters", "png"}}}}, filters_shape},
      {"open", json{{"options", {{"filters", {"png"}}}}}, filters_shape},
      {"save", json{{"options", {{"filters", {{{"name", "Images"}}}}}}}, filters_shape},
      {"open", json{{"options", {{"filters", {{{"name", 1}, {"extensions", {"png"}}}}}}}},
       filters_shape},
      {"open", json{{"options", {{"filters", {{{"name", "I"}, {"extensions", {"png", 1}}}}}}}},
       filters_shape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + std::string(" ") + c.error);
    EXPECT_EQ(error_of(call(std::string("plugin:dialog|") + c.command, c.args)), c.error);
  }
  EXPECT_TRUE(headless::shown_message_boxes().empty());
  EXPECT_TRUE(headless::shown_file_dialogs().empty());
}

// alert is granted in SetUp, so this error comes from the plugin not knowing the command, not from
// the grant check.
TEST_F(DialogCommands, OtherCommandsAreNotTheDialogs) {
  EXPECT_EQ(error_of(call("plugin:dialog|alert", json{{"message", "m"}})),
            "Command alert not found");
}

}  // namespace
