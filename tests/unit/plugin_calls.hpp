// Calls through the command bridge for tests of command groups and plugins: grants for
// window "main", and answers that may come later from another thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/bridge.hpp"
#include "headless_app.hpp"
#include "hostkit_headless/desktop.hpp"

namespace test {

// Each key granted to window "main" for the built-in page and for https://game.example/*.
inline hostkit::AccessTables grants_for(std::initializer_list<const char*> keys) {
  hostkit::AccessTables tables;
  auto pattern = hostkit::parse_url_pattern("https://game.example/*");
  for (const char* key : keys) {
    auto label = hostkit::compile_label_pattern("main");
    tables.allowed[key] = {
        hostkit::CommandGrant{.window_labels = {*label}, .origin = hostkit::LocalGrantOrigin{}},
        hostkit::CommandGrant{.window_labels = {*label},
                              .origin = hostkit::remote_grant_origin(*pattern)}};
  }
  return tables;
}

// The one answer of a call, from whichever thread gives it.
class PendingAnswer {
 public:
  static constexpr std::uint32_t VALUE_ID = 11;
  static constexpr std::uint32_t ERROR_ID = 12;

  void settle(hostkit::core::BridgeReply reply) {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(reply_) << "answered twice";
    EXPECT_EQ(reply.callback_id, reply.answer ? VALUE_ID : ERROR_ID);
    reply_ = std::move(reply);
    settled_.notify_all();
  }
  bool answered() const {
    std::lock_guard lock(mutex_);
    return reply_.has_value();
  }
  // The answer, once it came; a test failure when none comes in time.
  hostkit::CommandAnswer wait(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    if (!settled_.wait_for(lock, timeout, [this] { return reply_.has_value(); })) {
      ADD_FAILURE() << "no answer";
      return std::unexpected(std::string("<no answer>"));
    }
    return reply_->answer;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable settled_;
  std::optional<hostkit::core::BridgeReply> reply_;
};

// An application with one plugin whose named commands window "main" may call from its
// built-in page.
class PluginCallTest : public HeadlessTest {
 protected:
  void start(hostkit::AppPlugin plugin, std::initializer_list<const char*> granted) {
    auto context = minimal_context();
    context.authority = hostkit::new_command_authority({}, grants_for(granted));
    auto app = hostkit::headless::start_app(
        hostkit::add_plugin(hostkit::new_app_builder(), std::move(plugin)), std::move(context));
    ASSERT_TRUE(app);
    app_ = *app;
  }

  // Sends the call and returns at once, before or after its answer.
  std::shared_ptr<PendingAnswer> send(std::string command, hostkit::CommandPayload args) {
    auto pending = std::make_shared<PendingAnswer>();
    hostkit::core::handle_bridge_call(
        app_->state(),
        hostkit::core::BridgeCall{
            .window_label = "main",
            .webview_label = "main",
            .transport = hostkit::core::HttpRequestTransport{"http://hostkit.localhost"},
            .command = std::move(command),
            .payload = std::move(args),
            .callback = PendingAnswer::VALUE_ID,
            .error = PendingAnswer::ERROR_ID,
            .invoke_key = app_->state()->invoke_key},
        [pending](hostkit::core::BridgeReply reply) { pending->settle(std::move(reply)); });
    return pending;
  }

  // Sends the call and waits for its answer.
  hostkit::CommandAnswer call(std::string command, hostkit::CommandPayload args) {
    return send(std::move(command), std::move(args))->wait();
  }
  hostkit::CommandAnswer call(std::string command, nlohmann::json args = nlohmann::json::object()) {
    return call(std::move(command), hostkit::CommandPayload(std::move(args)));
  }

  std::optional<hostkit::AppRef> app_;
};

// The error text of an answer, or a description of the value it carried instead.
inline std::string error_of(const hostkit::CommandAnswer& answer) {
  return answer ? "<value " + answer->dump() + ">" : answer.error();
}

// The value of an answer; a test failure when it is an error.
inline nlohmann::json value_of(const hostkit::CommandAnswer& answer) {
  if (!answer) {
    ADD_FAILURE() << "error answer: " << answer.error();
    return "<error>";
  }
  return *answer;
}

}  // namespace test
