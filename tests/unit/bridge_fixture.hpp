// A headless application with the four plugins whose window "main" may call the given keys
// from built-in pages, and a way to send it one bridge call.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "app_fixture.hpp"
#include "core/bridge.hpp"

namespace test {

class BridgeTest : public HeadlessTest {
 protected:
  void start_with_grants(std::initializer_list<const char*> keys) {
    hostkit::AccessTables tables;
    auto label = hostkit::compile_label_pattern("main");
    for (const char* key : keys) {
      tables.allowed[key] = {
          hostkit::CommandGrant{.window_labels = {*label}, .origin = hostkit::LocalGrantOrigin{}}};
    }
    auto context = minimal_context();
    context.authority = hostkit::new_command_authority({}, std::move(tables));
    auto builder = hostkit::new_app_builder();
    for (auto plugin : {hostkit::new_notification_plugin(), hostkit::new_positioner_plugin(),
                        hostkit::new_dialog_plugin(), hostkit::new_shell_plugin()}) {
      builder = hostkit::add_plugin(std::move(builder), std::move(plugin));
    }
    auto app = hostkit::headless::start_app(std::move(builder), std::move(context));
    ASSERT_TRUE(app);
    app_ = *app;
  }

  // The answer of one call from a built-in page of window "main".
  hostkit::CommandAnswer call(std::string command, nlohmann::json args) {
    std::optional<hostkit::CommandAnswer> answer;
    hostkit::core::handle_bridge_call(
        app_->state(),
        hostkit::core::BridgeCall{
            .window_label = "main",
            .webview_label = "main",
            .transport = hostkit::core::HttpRequestTransport{"http://hostkit.localhost"},
            .command = std::move(command),
            .payload = std::move(args),
            .callback = 1,
            .error = 2,
            .invoke_key = app_->state()->invoke_key},
        [&](hostkit::core::BridgeReply reply) { answer = reply.answer; });
    if (!answer) return std::unexpected("<no answer>");
    return *answer;
  }

  std::optional<hostkit::AppRef> app_;
};

}  // namespace test
