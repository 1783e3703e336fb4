#include "core/bridge.hpp"

#include <fmt/format.h>

#include "core/bridge_wire.hpp"
#include "core/dispatch.hpp"
#include "core/documents.hpp"
#include "hostkit/access.hpp"
#include "hostkit/app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/task.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::core {
namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";
// Always passes the access rule: it only serves channel data to the view that owns it.
constexpr std::string_view CHANNEL_FETCH_KEY = "plugin:__hostkit|fetch_channel_data";
// Payloads up to this size are decoded on the loop at once; larger ones on the async run
// time, so that a large call holds up no other.
constexpr std::size_t DECODED_ON_THE_LOOP_BYTES = 64 * 1024;

std::expected<Url, std::string> caller_address(const CallTransport& transport) {
  if (const auto* request = std::get_if<HttpRequestTransport>(&transport)) {
    std::optional<std::string_view> origin;
    if (request->origin_header) origin = *request->origin_header;
    return caller_address_from_origin_header(origin);
  }
  return caller_address_from_document(std::get<PostedMessageTransport>(transport).document_address);
}

const LocalContent& local_content() {
  // The backend's address and schemes are fixed once its loop has started, before any page
  // can call: worked out on the first call, not on every one.
  static const LocalContent local = [] {
    auto address = parse_url(backend::local_address());
    // The backend's own address always parses; a failure here is a defect of the backend.
    if (!address) fatal_stop("the backend's local address does not parse: " + address.error().text);
    return LocalContent{*std::move(address), backend::custom_protocols()};
  }();
  return local;
}

// The caller of a call as the access rule sees it, or why its address names none. A page's
// calls come in runs with the same address, so the answer for the last one is kept, on each
// thread; the reference holds until that thread's next call.
const std::expected<CallerOrigin, std::string>& caller_of(const CallTransport& transport) {
  struct Known {
    CallTransport transport;
    std::expected<CallerOrigin, std::string> caller;
  };
  thread_local std::optional<Known> last;
  if (!last || last->transport != transport) {
    auto address = caller_address(transport);
    last = Known{transport, address ? std::expected<CallerOrigin, std::string>(
                                          caller_origin(*std::move(address), local_content()))
                                    : std::unexpected(std::move(address).error())};
  }
  return last->caller;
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
              GrantList grants) {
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

// The reply of the call, which hands the answer to the callback that the answer settles.
CommandReply reply_to(const BridgeCall& call, std::function<void(BridgeReply)> respond) {
  return CommandReply([respond = std::move(respond), callback = call.callback,
                       error = call.error](CommandAnswer answer) {
    std::uint32_t id = answer ? callback : error;
    respond(BridgeReply{id, std::move(answer)});
  });
}

// The access rule up to its decision, from what the call says of itself: the grants that let
// it through; nothing for a call it refuses, which is answered here, or drops for its invoke
// key, which is not.
std::optional<GrantList> admit(const AppState& app, const BridgeCall& call,
                               const CommandReply& reply) {
  const auto& caller = caller_of(call.transport);
  if (!caller) {
    reply.send(std::unexpected(caller.error()));
    return std::nullopt;
  }
  if (call.invoke_key != app.invoke_key) return std::nullopt;  // no command, no answer
  AccessDecision decision =
      decide_command_access(*app.context.authority, call.command, call.window_label,
                            call.webview_label, *caller, CHANNEL_FETCH_KEY);
  if (!decision) {
    reply.send(std::unexpected(decision.error()));
    return std::nullopt;
  }
  return *std::move(decision);
}

// The document a call came from: the call is dropped once that document has gone, however
// long it waited to run (decoding off the loop, or held back behind a callback that spins a
// nested loop).
struct CallingDocument {
  backend::WindowId view;
  std::uint64_t ended_before;

  bool gone(AppState& app) const { return ended_documents(app, view) != ended_before; }
};

// Runs an admitted call with its decoded payload, or answers why the payload did not decode.
void run_admitted(const std::shared_ptr<AppState>& app, BridgeCall call, const CommandReply& reply,
                  GrantList grants, std::expected<CommandPayload, std::string> payload,
                  std::optional<CallingDocument> document) {
  if (!payload) {
    reply.send(std::unexpected(payload.error()));
    return;
  }
  call.payload = *std::move(payload);
  deliver(CallbackKind::engine_called,
          [app, call = std::move(call), reply, grants = std::move(grants), document]() mutable {
            // The page that asked is gone: nothing of it may run, and nobody awaits the answer.
            if (document && document->gone(*app)) return;
            dispatch(app, call, reply, std::move(grants));
          });
}

}  // namespace

void handle_bridge_call(const std::shared_ptr<AppState>& app, BridgeCall call,
                        std::function<void(BridgeReply)> respond) {
  CommandReply reply = reply_to(call, std::move(respond));
  auto grants = admit(*app, call, reply);
  if (!grants) return;
  CommandPayload payload = std::move(call.payload);
  run_admitted(app, std::move(call), reply, *std::move(grants), std::move(payload), std::nullopt);
}

void handle_arrived_call(const std::shared_ptr<AppState>& app,
                         const std::shared_ptr<WindowState>& window, ArrivedCall arrived,
                         std::function<void(BridgeReply)> respond) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  CommandReply reply = reply_to(arrived.call, std::move(respond));
  auto grants = admit(*app, arrived.call, reply);
  if (!grants) return;
  CallingDocument document{window->id, ended_documents(*app, window->id)};
  // A payload past the largest call is refused at once, undecoded.
  if (arrived.payload.size() <= DECODED_ON_THE_LOOP_BYTES ||
      arrived.payload.size() > backend::MAX_CALL_BYTES) {
    run_admitted(app, std::move(arrived.call), reply, *std::move(grants),
                 decode_payload(std::move(arrived.payload)), document);
    return;
  }
  // Moved between threads whole, never copied: the payload may be tens of megabytes.
  struct Decoding {
    BridgeCall call;
    RawPayload payload;
    GrantList grants;
    std::expected<CommandPayload, std::string> decoded;
  };
  auto decoding = std::make_shared<Decoding>(
      Decoding{std::move(arrived.call), std::move(arrived.payload), *std::move(grants), {}});
  detach_task(spawn_task([app, decoding, reply, document] {
    decoding->decoded = decode_payload(std::move(decoding->payload));
    backend::post_to_loop([app, decoding, reply, document] {
      if (document.gone(*app)) return;
      run_admitted(app, std::move(decoding->call), reply, std::move(decoding->grants),
                   std::move(decoding->decoded), document);
    });
  }));
}

}  // namespace hostkit::core
