// Calls as a backend hands them up: the access rule comes before the payload is decoded, and a
// large payload is decoded off the loop while other calls go on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "headless_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "plugin_calls.hpp"
#include "seam/events.hpp"

namespace {

namespace events = hostkit::backend::events;
namespace headless = hostkit::headless;
using nlohmann::json;

// Above the size that is decoded on the loop at once.
constexpr std::size_t LARGE_ELEMENTS = 1'000'000;

// A JSON array of `count` numbers, as a page would send a large payload.
std::string numbers(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "7" : ",7";
  return text + "]";
}

// The answers that came, in the order they came, from whichever thread.
class AnswerLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

enum class Transport { http, posted };

class CallsAsTheyArrive : public test::HeadlessTest,
                          public ::testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    auto context = test::minimal_context();
    context.authority = hostkit::new_command_authority({}, test::grants_for({"plugin:app|name"}));
    // "count" answers how many elements its payload holds; "greet" answers at once.
    auto builder =
        hostkit::set_command_handler(hostkit::new_app_builder(), [this](hostkit::CommandCall call) {
          ran_.push_back(call.name());
          const auto* payload = std::get_if<json>(&call.args());
          if (call.name() == "count" && payload) call.reply().send(json(payload->size()));
          if (call.name() == "greet") call.reply().send(json("hi"));
          return call.name() == "count" || call.name() == "greet";
        });
    auto app = headless::start_app(std::move(builder), std::move(context));
    ASSERT_TRUE(app);
    app_ = *app;
    view_ = headless::window_id("main");
  }

  std::string key() const { return app_->state()->invoke_key; }

  // Sends the call over the test's transport; its answer goes to the log as "<label> <value>".
  // Values are JSON texts, errors plain.
  void send(std::string label, std::string command, std::string payload, json invoke_key,
            std::string origin = "http://hostkit.localhost") {
    auto log_answer = [log = log_, label](hostkit::CommandAnswer answer) {
      log->add(label + " " + (answer ? answer->dump() : answer.error()));
    };
    if (GetParam() == Transport::http) {
      hostkit::backend::HttpCall call{
          .method = "POST",
          .path = "/" + command,
          .headers = {{"content-type", "application/json"},
                      {"hostkit-callback", "1"},
                      {"hostkit-error", "2"},
                      {"origin", origin}},
          .body = std::vector<std::uint8_t>(payload.begin(), payload.end())};
      if (invoke_key.is_string()) call.headers.emplace("hostkit-invoke-key", invoke_key);
      ASSERT_TRUE(events::http_call(view_, std::move(call), log_answer));
      return;
    }
    // The relay's head names the document's full address.
    std::string head = json::array({origin + "/page", command, invoke_key, 1, 2}).dump();
    ASSERT_TRUE(events::posted_call(view_, {std::move(head), std::move(payload)},
                                    [log_answer](std::string text) {
                                      json answer = json::parse(text);
                                      if (answer[0] == 1) {
                                        log_answer(answer[1]);
                                      } else {
                                        log_answer(std::unexpected(answer[1].get<std::string>()));
                                      }
                                    }));
  }

  std::vector<std::string> answers() const { return log_->entries(); }

  // Runs the loop until `count` answers have come, or a generous time has passed.
  void pump_until_answered(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers().size() < count && std::chrono::steady_clock::now() < deadline) {
      headless::pump(std::chrono::milliseconds(10));
    }
  }

  std::optional<hostkit::AppRef> app_;
  std::uint64_t view_ = 0;
  std::shared_ptr<AnswerLog> log_ = std::make_shared<AnswerLog>();
  std::vector<std::string> ran_;  // the commands that reached the handler
};

INSTANTIATE_TEST_SUITE_P(Transports, CallsAsTheyArrive,
                         ::testing::Values(Transport::http, Transport::posted),
                         [](const auto& param_info) {
                           return param_info.param == Transport::http ? "http" : "posted";
                         });

TEST_P(CallsAsTheyArrive, ACallWithoutTheRightKeyIsDroppedWhateverItCarries) {
  struct Case {
    const char* what;
    std::string payload;
    json key;
  };
  const Case cases[] = {
      {"wrong key", "{}", "wrong-key-wrong-key-"},
      {"no key", "{}", nullptr},
      {"a number for a key", "{}", 12},
      {"undecodable payload", "{nope", "wrong-key-wrong-key-"},
      {"invalid UTF-8", "\"\xff\"", ""},
      {"too deep", std::string(200, '['), "wrong-key-wrong-key-"},
      {"large", numbers(LARGE_ELEMENTS), "wrong-key-wrong-key-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send(c.what, "greet", c.payload, c.key);
    send(std::string(c.what) + ", refused", "plugin:window|close", c.payload, c.key);
  }
  headless::pump(std::chrono::milliseconds(100));
  EXPECT_THAT(answers(), ::testing::IsEmpty());
  EXPECT_THAT(ran_, ::testing::IsEmpty());
}

TEST_P(CallsAsTheyArrive, ARefusedCallIsRefusedWithoutItsPayloadDecoded) {
  const std::string refusal = "Command plugin:window|close not allowed by ACL";
  send("undecodable", "plugin:window|close", "{nope", key());
  send("large", "plugin:window|close", numbers(LARGE_ELEMENTS), key());
  send("another origin", "plugin:app|name", "[{}]", key(), "https://evil.example");
  // All at once, on the loop: no payload went to be decoded.
  EXPECT_THAT(answers(),
              ::testing::ElementsAre("undecodable " + refusal, "large " + refusal,
                                     "another origin Command plugin:app|name not allowed by ACL"));
}

TEST_P(CallsAsTheyArrive, ALargeCallIsDecodedOffTheLoopAndASmallOneGoesFirst) {
  send("large", "count", numbers(LARGE_ELEMENTS), key());
  send("small", "greet", "{}", key());
  send("small count", "count", numbers(3), key());
  EXPECT_THAT(answers(), ::testing::ElementsAre("small \"hi\"", "small count 3"));
  pump_until_answered(3);
  EXPECT_THAT(answers(), ::testing::ElementsAre("small \"hi\"", "small count 3",
                                                "large " + std::to_string(LARGE_ELEMENTS)));
}

TEST_P(CallsAsTheyArrive, AnAdmittedCallWhosePayloadDoesNotDecodeIsAnswered) {
  send("small", "greet", "{nope", key());
  send("large", "greet", numbers(LARGE_ELEMENTS) + ",", key());
  pump_until_answered(2);
  EXPECT_THAT(answers(), ::testing::ElementsAre("small the call's payload is not valid JSON",
                                                "large the call's payload is not valid JSON"));
  EXPECT_THAT(ran_, ::testing::IsEmpty());
}

TEST_P(CallsAsTheyArrive, ALargeCallWhoseDocumentGoesWhileItIsDecodedNeverRuns) {
  send("large", "count", numbers(LARGE_ELEMENTS), key());
  headless::navigate("main", "https://game.example/next");
  // The next document's own call of the same size, sent later, is done no sooner.
  send("next page", "count", numbers(LARGE_ELEMENTS), key());
  pump_until_answered(1);
  headless::pump(std::chrono::milliseconds(50));
  EXPECT_THAT(answers(), ::testing::ElementsAre("next page " + std::to_string(LARGE_ELEMENTS)));
  EXPECT_THAT(ran_, ::testing::ElementsAre("count"));
}

// A call that comes while a callback spins a nested loop (a message box) waits for it; if its
// page goes meanwhile, it must not run for the next one.
TEST_P(CallsAsTheyArrive, ACallHeldBackWhoseDocumentGoesMeanwhileNeverRuns) {
  hostkit::core::deliver(hostkit::core::CallbackKind::loop_dispatched, [&] {
    send("held", "greet", "{}", key());
    headless::navigate("main", "https://game.example/next");
  });
  send("next page", "greet", "{}", key());
  EXPECT_THAT(answers(), ::testing::ElementsAre("next page \"hi\""));
  EXPECT_THAT(ran_, ::testing::ElementsAre("greet"));
}

}  // namespace
