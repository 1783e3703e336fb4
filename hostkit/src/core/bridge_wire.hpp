// How calls travel from a page to the bridge, in the two transports every backend offers,
// and how answers travel back. Backends only move these bytes; decoding is shared.
//
// HTTP-style request: POST <scheme>://localhost/<percent-encoded command key>, headers
//   Hostkit-Invoke-Key, Hostkit-Callback, Hostkit-Error (decimal ids) and the engine's own
//   Origin; body JSON (Content-Type application/json) or raw bytes (any other type).
//   The answer is the response: status 200 with the value, 400 with the error text,
//   Content-Type application/json.
// Posted message: one JSON object {"cmd", "callback", "error", "key", "payload"} plus the
//   address of the calling document, which the backend adds from outside the page's reach.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge.hpp"
#include "seam/events.hpp"

namespace hostkit::core {

// Deeper than any page's payload. The JSON library copies and writes values recursively,
// so a payload of a few hundred kilobytes of "[" would otherwise overflow the stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// A call's JSON text (a posted message or an HTTP body), which must be valid UTF-8 and at
// most MAX_JSON_DEPTH arrays and objects deep; the error is the text the call fails with.
// Takes time and memory linear in the text's size, and may run on any thread.
std::expected<nlohmann::json, std::string> decode_call_json(std::string_view text);

std::expected<BridgeCall, std::string> decode_http_call(const backend::HttpCall& request,
                                                        std::string window_label,
                                                        std::string webview_label);

std::expected<BridgeCall, std::string> decode_posted_call(std::string_view message,
                                                          std::string document_address,
                                                          std::string window_label,
                                                          std::string webview_label);

// The script that settles the page's promise for a posted call's answer.
std::string reply_script(const BridgeReply& reply);

}  // namespace hostkit::core
