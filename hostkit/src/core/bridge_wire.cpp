#include "core/bridge_wire.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <charconv>

namespace hostkit::core {
namespace {

using nlohmann::json;

std::expected<std::uint32_t, std::string> parse_id(std::string_view text, std::string_view what) {
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(fmt::format("invalid {} id", what));
  }
  return id;
}

std::expected<std::uint32_t, std::string> json_id(const json& message, const char* key) {
  auto found = message.find(key);
  if (found == message.end() || !found->is_number_unsigned() ||
      found->get<std::uint64_t>() > UINT32_MAX) {
    return std::unexpected(fmt::format("invalid {} id", key));
  }
  return found->get<std::uint32_t>();
}

std::optional<std::string> header(const backend::HttpCall& request, std::string_view name) {
  auto found = request.headers.find(name);
  if (found == request.headers.end()) return std::nullopt;
  return found->second;
}

// Deeper than any page's payload. The JSON library copies and writes values recursively,
// so a payload of a few hundred kilobytes of "[" would otherwise overflow the stack.
constexpr int MAX_JSON_DEPTH = 128;

// JSON text that must be valid UTF-8; nlohmann's parser checks both.
std::expected<json, std::string> parse_json(std::string_view text) {
  bool too_deep = false;
  auto limit_depth = [&](int depth, json::parse_event_t event, const json&) {
    bool opens =
        event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && depth >= MAX_JSON_DEPTH) too_deep = true;
    return !too_deep;  // once too deep, nothing more is kept
  };
  json value = json::parse(text, limit_depth, /*allow_exceptions=*/false);
  if (too_deep) return std::unexpected("the call's payload is nested too deeply");
  if (value.is_discarded()) return std::unexpected("the call's payload is not valid JSON");
  return value;
}

}  // namespace

std::expected<BridgeCall, std::string> decode_http_call(const backend::HttpCall& request,
                                                        std::string window_label,
                                                        std::string webview_label) {
  if (request.method != "POST") return std::unexpected("calls must be POST requests");
  if (request.body.size() > backend::MAX_CALL_BYTES)
    return std::unexpected("the call is too large");
  std::string_view path = request.path;
  if (!path.starts_with('/')) return std::unexpected("invalid command path");
  path.remove_prefix(1);
  // Escapes of NUL or "/" never name a command; the key must be UTF-8 text.
  if (path.find('\0') != std::string_view::npos) return std::unexpected("invalid command path");
  std::string encoded(path);
  char* decoded = g_uri_unescape_string(encoded.c_str(), "/");
  bool valid = decoded != nullptr && *decoded != '\0' && g_utf8_validate(decoded, -1, nullptr);
  std::string command = valid ? decoded : "";
  g_free(decoded);
  if (!valid) return std::unexpected("invalid command path");

  auto callback = parse_id(header(request, "hostkit-callback").value_or(""), "callback");
  auto error = parse_id(header(request, "hostkit-error").value_or(""), "error");
  if (!callback) return std::unexpected(callback.error());
  if (!error) return std::unexpected(error.error());

  CommandPayload payload;
  std::string content_type = header(request, "content-type").value_or("");
  std::string_view media_type = std::string_view(content_type).substr(0, content_type.find(';'));
  while (media_type.ends_with(' ')) media_type.remove_suffix(1);
  if (media_type == "application/json") {
    std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
    auto parsed =
        text.empty() ? std::expected<json, std::string>(json::object()) : parse_json(text);
    if (!parsed) return std::unexpected(parsed.error());
    payload = *std::move(parsed);
  } else {
    payload = std::vector<std::uint8_t>(request.body.begin(), request.body.end());
  }
  return BridgeCall{.window_label = std::move(window_label),
                    .webview_label = std::move(webview_label),
                    .transport = HttpRequestTransport{header(request, "origin")},
                    .command = std::move(command),
                    .payload = std::move(payload),
                    .callback = *callback,
                    .error = *error,
                    .invoke_key = header(request, "hostkit-invoke-key").value_or("")};
}

std::expected<BridgeCall, std::string> decode_posted_call(std::string_view message,
                                                          std::string document_address,
                                                          std::string window_label,
                                                          std::string webview_label) {
  if (message.size() > backend::MAX_CALL_BYTES) return std::unexpected("the call is too large");
  auto parsed = parse_json(message);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return std::unexpected("a call must be a JSON object");
  auto command = parsed->find("cmd");
  auto key = parsed->find("key");
  if (command == parsed->end() || !command->is_string() || command->get<std::string>().empty()) {
    return std::unexpected("the call names no command");
  }
  if (key == parsed->end() || !key->is_string()) return std::unexpected("the call has no key");
  auto callback = json_id(*parsed, "callback");
  auto error = json_id(*parsed, "error");
  if (!callback) return std::unexpected(callback.error());
  if (!error) return std::unexpected(error.error());
  json payload = parsed->value("payload", json::object());
  return BridgeCall{.window_label = std::move(window_label),
                    .webview_label = std::move(webview_label),
                    .transport = PostedMessageTransport{std::move(document_address)},
                    .command = command->get<std::string>(),
                    .payload = std::move(payload),
                    .callback = *callback,
                    .error = *error,
                    .invoke_key = key->get<std::string>()};
}

std::string reply_script(const BridgeReply& reply) {
  json payload = reply.answer ? *reply.answer : json(reply.answer.error());
  // The payload enters the page as JSON data, never as code.
  return fmt::format("window.__HOSTKIT_INTERNALS__.runCallback({}, {});", reply.callback_id,
                     payload.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace hostkit::core
