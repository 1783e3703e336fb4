#include "core/bridge_wire.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <charconv>
#include <vector>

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

// Builds the value of a JSON text from the parser's events, as the library's own builder
// does, and stops the parse at the first array or object that would be too deep. (The
// library's callback parser, which could also limit the depth, rescans the enclosing array
// after each object it ends: an array of n objects cost n² steps.)
class DepthLimitedBuilder {
 public:
  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
  // Copied, not moved: the parser's buffer may be far larger than the string.
  bool string(json::string_t& value) { return add(value); }
  bool binary(json::binary_t& value) { return add(std::move(value)); }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool key(json::string_t& name) {
    // A repeated name keeps the later value, as the library's own builder does.
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  bool too_deep() const { return too_deep_; }
  json take_value() { return std::move(root_); }

 private:
  // Puts a value where the text has it and returns where it now lives. The arrays and
  // objects that are open take no other value until they close, so these places last.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool add(json value) {
    place(std::move(value));
    return true;
  }

  bool open(json::value_t type) {
    if (open_.size() >= MAX_JSON_DEPTH) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(place(json(type)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json root_;
  std::vector<json*> open_;  // the arrays and objects not yet closed, outermost first
  json* member_ = nullptr;   // where the open object's next member goes
  bool too_deep_ = false;
};

}  // namespace

std::expected<json, std::string> decode_call_json(std::string_view text) {
  // The library takes a NUL byte for the end of the text and would read "{}\0<anything>"
  // as {}; no JSON text holds one.
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected("the call's payload is not valid JSON");
  }
  DepthLimitedBuilder builder;
  // Strict: nothing but white space may follow the value. The parser checks UTF-8 too.
  bool parsed = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                                /*ignore_comments=*/false);
  if (builder.too_deep()) return std::unexpected("the call's payload is nested too deeply");
  if (!parsed) return std::unexpected("the call's payload is not valid JSON");
  return builder.take_value();
}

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
        text.empty() ? std::expected<json, std::string>(json::object()) : decode_call_json(text);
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
  auto parsed = decode_call_json(message);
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
  // Moved out, not copied: the payload is most of the message.
  auto found = parsed->find("payload");
  json payload = found == parsed->end() ? json::object() : std::move(*found);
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
