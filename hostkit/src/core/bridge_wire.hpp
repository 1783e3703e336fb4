// How calls travel from a page to the bridge, in the two transports every backend offers,
// and how answers travel back. Backends only move these bytes; decoding is shared.
//
// HTTP-style request: POST <scheme>://localhost/<percent-encoded command key>, headers
//   Hostkit-Invoke-Key, Hostkit-Callback, Hostkit-Error (decimal ids; each at most once) and
//   the engine's own Origin; body JSON (Content-Type application/json) or raw bytes (any
//   other type). The answer is the response: status 200 with the value, 400 with the error
//   text, Content-Type application/json.
// Posted message: a head, the JSON array [document address, command key, invoke key,
//   callback id, error id] that the backend's relay composes with the document's address as
//   it reads it, and the payload's JSON text. The answer is the JSON array [callback id,
//   value or error text], handed back to the calling document alone.
//
// What a call says of itself is decoded first, so that the access rule is applied before the
// payload, which may be large, is decoded at all.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bridge.hpp"
#include "seam/events.hpp"

namespace hostkit::core {

// Deeper than any page's payload. The JSON library copies and writes values recursively,
// so a payload of a few hundred kilobytes of "[" would otherwise overflow the stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// A call's JSON text (a posted call's head or payload, or an HTTP body), which must be valid
// UTF-8 and at most MAX_JSON_DEPTH arrays and objects deep; the error is the text the call
// fails with.
// Takes time and memory linear in the text's size, and may run on any thread.
std::expected<nlohmann::json, std::string> decode_call_json(std::string_view text);

std::expected<ArrivedCall, std::string> decode_http_call(backend::HttpCall request,
                                                         std::string window_label,
                                                         std::string webview_label);

// A posted call, or the answer its head earns at once, or nothing when its head names no
// callback to answer with (only the relay writes heads, so that is no page's call).
std::expected<ArrivedCall, std::optional<BridgeReply>> decode_posted_call(
    backend::PostedCall message, std::string window_label, std::string webview_label);

// Decodes the payload, in time and memory linear in its size; safe from any thread.
std::expected<CommandPayload, std::string> decode_payload(RawPayload payload);

// The text that settles the page's promise for a posted call's answer.
std::string posted_answer(const BridgeReply& reply);

}  // namespace hostkit::core
