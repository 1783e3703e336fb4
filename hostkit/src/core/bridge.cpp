#include "core/bridge.hpp"

#include <fmt/format.h>

#include "core/dispatch.hpp"
#include "hostkit/access.hpp"
#include "hostkit/app.hpp"
#include "hostkit/fatal.hpp"

namespace hostkit::core {
namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";
// Always passes the access rule: it only serves channel data to the view that owns it.
constexpr std::string_view CHANNEL_FETCH_KEY = "plugin:__hostkit|fetch_channel_data";

std::expected<Url, std::string> caller_address(const CallTransport& transport) {
  if (const auto* request = std::get_if<HttpRequestTransport>(&transport)) {
    std::optional<std::string_view> origin;
    if (request->origin_header) origin = *request->origin_header;
    return caller_address_from_origin_header(origin);
  }
  return caller_address_from_document(std::get<PostedMessageTransport>(transport).document_address);
}

LocalContent local_content() {
  auto address = parse_url(backend::local_address());
  // The backend's own address always parses; a failure here is a defect of the backend.
  if (!address) fatal_stop("the backend's local address does not parse: " + address.error().text);
  return LocalContent{*address, backend::custom_protocols()};
}

std::function<bool(PluginCommandCall&)> find_command_group(const AppState& app,
                                                           std::string_view name) {
  {
    std::lock_guard lock(app.mutex);
    for (const AppPlugin& plugin : app.plugins) {
      if (plugin.name == name) return plugin.on_command;
    }
    for (const AppPlugin& group : app.command_groups) {
      if (group.name == name) return group.on_command;
    }
  }
  return nullptr;
}

void dispatch(const std::shared_ptr<AppState>& app, BridgeCall& call, const CommandReply& reply,
              std::vector<CommandGrant> grants) {
  if (!call.command.starts_with(PLUGIN_PREFIX)) {
    bool handled = app->command_handler &&
                   app->command_handler(CommandCall(call.command, std::move(call.payload), reply));
    if (!handled) reply.send(std::unexpected(fmt::format("Command {} not found", call.command)));
    return;
  }
  std::string_view target = std::string_view(call.command).substr(PLUGIN_PREFIX.size());
  std::size_t bar = target.find('|');
  std::string_view group = target.substr(0, bar);
  std::string_view command = bar == std::string_view::npos ? "" : target.substr(bar + 1);

  auto handler = find_command_group(*app, group);
  if (!handler) {
    reply.send(std::unexpected(fmt::format("plugin {} not found", group)));
    return;
  }
  AppRef app_ref(app);
  auto window = find_window(app_ref, call.window_label);
  if (!window) {
    reply.send(std::unexpected(fmt::format("window {} not found", call.window_label)));
    return;
  }
  PluginCommandCall plugin_call{
      app_ref, *window, std::string(command), std::move(call.payload), reply, std::move(grants)};
  if (!handler(plugin_call)) {
    reply.send(std::unexpected(fmt::format("Command {} not found", command)));
  }
}

}  // namespace

void handle_bridge_call(const std::shared_ptr<AppState>& app, BridgeCall call,
                        std::function<void(BridgeReply)> respond) {
  deliver(CallbackKind::engine_called, [app, call = std::move(call), respond]() mutable {
    CommandReply reply(
        [respond, callback = call.callback, error = call.error](CommandAnswer answer) {
          std::uint32_t id = answer ? callback : error;
          respond(BridgeReply{id, std::move(answer)});
        });
    auto address = caller_address(call.transport);
    if (!address) {
      reply.send(std::unexpected(address.error()));
      return;
    }
    if (call.invoke_key != app->invoke_key) return;  // dropped: no command, no answer
    CallerOrigin origin = caller_origin(*address, local_content());
    AccessDecision decision =
        decide_command_access(*app->context.authority, call.command, call.window_label,
                              call.webview_label, origin, CHANNEL_FETCH_KEY);
    if (!decision) {
      reply.send(std::unexpected(decision.error()));
      return;
    }
    dispatch(app, call, reply, *std::move(decision));
  });
}

}  // namespace hostkit::core
