#include "core/bridge_wire.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <array>
#include <charconv>
#include <vector>

namespace hostkit::core {
namespace {

using nlohmann::json;

// The bridge's own headers; a request that repeats one says two things at once.
constexpr std::array<std::string_view, 3> BRIDGE_HEADERS = {"hostkit-invoke-key",
                                                            "hostkit-callback", "hostkit-error"};

std::expected<std::uint32_t, std::string> parse_id(std::string_view text, std::string_view what) {
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(fmt::format("invalid {} id", what));
  }
  return id;
}

std::optional<std::uint32_t> json_id(const json& value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > UINT32_MAX) return std::nullopt;
  return value.get<std::uint32_t>();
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

std::expected<std::string, std::string> command_of_path(std::string_view path) {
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
  return command;
}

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

std::size_t RawPayload::size() const {
  return std::visit([](const auto& bytes) { return bytes.size(); }, data);
}

std::expected<ArrivedCall, std::string> decode_http_call(backend::HttpCall request,
                                                         std::string window_label,
                                                         std::string webview_label) {
  if (request.method != "POST") return std::unexpected("calls must be POST requests");
  auto command = command_of_path(request.path);
  if (!command) return std::unexpected(command.error());
  for (std::string_view name : BRIDGE_HEADERS) {
    if (request.headers.count(name) > 1)
      return std::unexpected(fmt::format("repeated {} header", name));
  }
  auto callback = parse_id(header(request, "hostkit-callback").value_or(""), "callback");
  auto error = parse_id(header(request, "hostkit-error").value_or(""), "error");
  if (!callback) return std::unexpected(callback.error());
  if (!error) return std::unexpected(error.error());

  std::string content_type = header(request, "content-type").value_or("");
  std::string_view media_type = std::string_view(content_type).substr(0, content_type.find(';'));
  while (media_type.ends_with(' ')) media_type.remove_suffix(1);
  return ArrivedCall{
      .call = {.window_label = std::move(window_label),
               .webview_label = std::move(webview_label),
               .transport = HttpRequestTransport{header(request, "origin")},
               .command = *std::move(command),
               .callback = *callback,
               .error = *error,
               .invoke_key = header(request, "hostkit-invoke-key").value_or("")},
      .payload = {.json = media_type == "application/json", .data = std::move(request.body)}};
}

std::expected<ArrivedCall, std::optional<BridgeReply>> decode_posted_call(
    backend::PostedCall message, std::string window_label, std::string webview_label) {
  // The relay writes the head from a few short texts and numbers of the page's; one past the
  // largest call is not even read.
  if (message.head.size() > backend::MAX_CALL_BYTES) return std::unexpected(std::nullopt);
  auto head = decode_call_json(message.head);
  if (!head || !head->is_array() || head->size() != 5 || !(*head)[0].is_string()) {
    return std::unexpected(std::nullopt);
  }
  const json& command = (*head)[1];
  const json& key = (*head)[2];
  auto callback = json_id((*head)[3]);
  auto error = json_id((*head)[4]);
  if (!error) return std::unexpected(std::nullopt);
  auto refuse = [&](std::string text) {
    return std::unexpected(BridgeReply{*error, std::unexpected(std::move(text))});
  };
  if (!command.is_string() || command.get_ref<const std::string&>().empty()) {
    return refuse("the call names no command");
  }
  if (!callback) return refuse("invalid callback id");
  return ArrivedCall{
      .call = {.window_label = std::move(window_label),
               .webview_label = std::move(webview_label),
               .transport = PostedMessageTransport{(*head)[0].get<std::string>()},
               .command = command.get<std::string>(),
               .callback = *callback,
               .error = *error,
               // A key that is no text is no key: the call is dropped with the wrong ones.
               .invoke_key = key.is_string() ? key.get<std::string>() : ""},
      .payload = {.json = true, .data = std::move(message.payload)}};
}

std::expected<CommandPayload, std::string> decode_payload(RawPayload payload) {
  if (payload.size() > backend::MAX_CALL_BYTES) return std::unexpected("the call is too large");
  // Bytes come as an HTTP body only.
  if (!payload.json) return std::get<std::vector<std::uint8_t>>(std::move(payload.data));
  std::string_view text = std::visit(
      [](const auto& bytes) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      },
      payload.data);
  if (text.empty()) return json::object();
  auto parsed = decode_call_json(text);
  if (!parsed) return std::unexpected(parsed.error());
  return *std::move(parsed);
}

std::string posted_answer(const BridgeReply& reply) {
  json value = reply.answer ? *reply.answer : json(reply.answer.error());
  return json::array({reply.callback_id, std::move(value)})
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace hostkit::core
