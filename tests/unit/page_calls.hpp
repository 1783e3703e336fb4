// Calls of the framework's page command groups from the pages of one or more windows, with
// every "plugin:" key granted to every window's built-in page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "access/manifests.hpp"
#include "core/app_state.hpp"
#include "plugin_calls.hpp"

namespace test {

// Every command of the framework's image, menu, resources and tray groups, as the client's
// manifests name them, granted to the built-in page of any window.
inline hostkit::AccessTables page_group_grants() {
  hostkit::AccessTables tables;
  hostkit::AccessManifests manifests = quorvane::build_access_manifests();
  for (const char* group : {"image", "menu", "resources", "tray"}) {
    for (const auto& [name, permission] : manifests.at(std::string("core:") + group).permissions) {
      for (const std::string& command : permission.allowed_commands) {
        auto any_window = hostkit::compile_label_pattern("*");
        tables.allowed[std::string("plugin:") + group + "|" + command] = {hostkit::CommandGrant{
            .window_labels = {*any_window}, .origin = hostkit::LocalGrantOrigin{}}};
      }
    }
  }
  return tables;
}

class PageCallTest : public HeadlessTest {
 protected:
  void start(std::vector<std::string> labels = {"main"}) {
    auto context = minimal_context();
    context.settings.windows.clear();
    for (const std::string& label : labels) {
      context.settings.windows.push_back(hostkit::WindowSettings{
          .label = label, .start_url = hostkit::BuiltInPath{"/index.html"}, .title = label});
    }
    context.authority = hostkit::new_command_authority({}, page_group_grants());
    auto app = hostkit::headless::start_app(hostkit::new_app_builder(), std::move(context));
    ASSERT_TRUE(app);
    app_ = *app;
    hostkit::headless::pump();
  }

  // Sends the call from the page of the window and runs the loop until it is answered.
  hostkit::CommandAnswer call_in(const std::string& label, std::string command,
                                 hostkit::CommandPayload args) {
    auto pending = std::make_shared<PendingAnswer>();
    hostkit::core::handle_bridge_call(
        app_->state(),
        hostkit::core::BridgeCall{
            .window_label = label,
            .webview_label = label,
            .transport = hostkit::core::HttpRequestTransport{"http://hostkit.localhost"},
            .command = "plugin:" + command,
            .payload = std::move(args),
            .callback = PendingAnswer::VALUE_ID,
            .error = PendingAnswer::ERROR_ID,
            .invoke_key = app_->state()->invoke_key},
        [pending](hostkit::core::BridgeReply reply) { pending->settle(std::move(reply)); });
    // Decoding runs on a worker, which hands the answer back through the loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pending->answered() && std::chrono::steady_clock::now() < deadline) {
      hostkit::headless::pump(std::chrono::milliseconds(20));
    }
    return pending->wait(std::chrono::milliseconds(0));
  }
  hostkit::CommandAnswer call_in(const std::string& label, std::string command,
                                 nlohmann::json args) {
    return call_in(label, std::move(command), hostkit::CommandPayload(std::move(args)));
  }
  hostkit::CommandAnswer call(std::string command, nlohmann::json args = nlohmann::json::object()) {
    return call_in("main", std::move(command), std::move(args));
  }
  // The value of a call that must succeed.
  nlohmann::json made(std::string command, nlohmann::json args) {
    return value_of(call(std::move(command), std::move(args)));
  }
  // The scripts run in the window's view that ran a page's callback, in order.
  std::vector<std::string> callbacks_run(const std::string& label = "main") {
    std::vector<std::string> runs;
    for (const std::string& script : hostkit::headless::window(label)->view.scripts_run) {
      if (script.find("runCallback") != std::string::npos) runs.push_back(script);
    }
    return runs;
  }
  // The script that runs the page's callback with the payload.
  static std::string callback(int handler, const nlohmann::json& payload) {
    return "window.__HOSTKIT_INTERNALS__.runCallback(" + std::to_string(handler) + ", " +
           payload.dump() + ");";
  }

  std::optional<hostkit::AppRef> app_;
};

}  // namespace test
