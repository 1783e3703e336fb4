// The command bridge's transport-neutral core: a call as a backend hands it over, the
// access rule, and the dispatch to a plugin, a framework command group or the
// application's command handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app_state.hpp"
#include "hostkit/command.hpp"

namespace hostkit::core {

// A call sent as an HTTP-style request: only its Origin header tells where it comes from.
struct HttpRequestTransport {
  std::optional<std::string> origin_header;
  bool operator==(const HttpRequestTransport&) const = default;
};
// A call sent as a posted message, with the full address of the calling document.
struct PostedMessageTransport {
  std::string document_address;
  bool operator==(const PostedMessageTransport&) const = default;
};
using CallTransport = std::variant<HttpRequestTransport, PostedMessageTransport>;

struct BridgeCall {
  std::string window_label;
  std::string webview_label;
  CallTransport transport;
  std::string command;
  CommandPayload payload;
  std::uint32_t callback = 0;  // settles the page's promise with a value
  std::uint32_t error = 0;     // settles it with an error
  std::string invoke_key;
};

// The answer of one call: the callback id to settle and the value or error text.
struct BridgeReply {
  std::uint32_t callback_id = 0;
  CommandAnswer answer;
};

// A call's payload as it came: JSON text still to decode, or bytes taken as they are (bytes
// come as an HTTP body only).
struct RawPayload {
  bool json = true;
  std::variant<std::string, std::vector<std::uint8_t>> data;

  std::size_t size() const;
};

// A call as a transport decoded its head: everything but the payload, which is still raw.
struct ArrivedCall {
  BridgeCall call;  // its payload empty
  RawPayload payload;
};

// Applies the access rule and dispatches the call. `respond` is called exactly once,
// possibly later and from another thread, except for a call with a wrong invoke key,
// which is dropped unanswered. Runs on the loop thread.
void handle_bridge_call(const std::shared_ptr<AppState>& app, BridgeCall call,
                        std::function<void(BridgeReply)> respond);

// The same for a call from the window's view whose payload is still raw: the access rule
// comes first, and only a call that passes has its payload decoded, a large one on the async
// run time while the loop goes on. A call whose document has gone by the time its payload is
// decoded is dropped. Runs on the loop thread.
void handle_arrived_call(const std::shared_ptr<AppState>& app,
                         const std::shared_ptr<WindowState>& window, ArrivedCall call,
                         std::function<void(BridgeReply)> respond);

// The framework's own command groups, dispatched like plugins under their bare names.
std::vector<AppPlugin> core_command_groups();

}  // namespace hostkit::core
