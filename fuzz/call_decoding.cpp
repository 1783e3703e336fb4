// decode_http_call and decode_posted_call, then decode_payload, over arbitrary bytes. The
// input reads like the message a backend hands over:
//   "posted <head>\n<payload>"                         a posted message, or
//   "<method> <path>\n<name>: <value>\n...\n\n<body>"  an HTTP-style request.
// Every call either decodes to what the bytes say or is refused with a reason (a posted call
// without an error callback is dropped), and the answer that goes back for it can always be
// written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/bridge_wire.hpp"
#include "fuzz_check.hpp"
#include "hostkit/access.hpp"

namespace {

using hostkit::core::BridgeCall;
using nlohmann::json;

constexpr std::string_view WINDOW = "main";
constexpr std::string_view WEBVIEW = "game";
constexpr std::string_view POSTED_PREFIX = "posted ";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> header(const hostkit::backend::HttpCall& request,
                                  std::string_view name) {
  auto found = request.headers.find(name);
  if (found == request.headers.end()) return std::nullopt;
  return found->second;
}

bool is_decimal(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What every decoded call owes: the labels it came with, a command, and a payload and
// refusal that can go back to the page.
void check_call(const BridgeCall& call) {
  fuzz::require(call.window_label == WINDOW && call.webview_label == WEBVIEW,
                "the labels pass through");
  fuzz::require(!call.command.empty(), "a call names a command");
  if (const auto* payload = std::get_if<json>(&call.payload)) {
    fuzz::require(fuzz::writes_as_json(*payload), "a JSON payload can be written back");
  }
  // The access rule's refusal carries the key back to the page, whatever its bytes.
  std::string answer = hostkit::core::posted_answer(
      {call.callback, std::unexpected("Command " + call.command + " not allowed by ACL")});
  fuzz::require(fuzz::is_valid_utf8(answer), "the refusal's answer is UTF-8");
}

// The call with its payload decoded, or nothing when the payload was refused.
std::optional<BridgeCall> with_payload(hostkit::core::ArrivedCall arrived) {
  auto payload = hostkit::core::decode_payload(std::move(arrived.payload));
  if (!payload) {
    fuzz::require(!payload.error().empty(), "a refusal says why");
    return std::nullopt;
  }
  arrived.call.payload = *std::move(payload);
  return std::move(arrived.call);
}

void decode_posted(std::string_view head, std::string_view payload) {
  auto arrived = hostkit::core::decode_posted_call({std::string(head), std::string(payload)},
                                                   std::string(WINDOW), std::string(WEBVIEW));
  if (!arrived) {
    if (arrived.error()) {
      fuzz::require(!arrived.error()->answer && !arrived.error()->answer.error().empty(),
                    "a refusal says why");
      fuzz::require(fuzz::is_valid_utf8(hostkit::core::posted_answer(*arrived.error())),
                    "the refusal's answer is UTF-8");
    }
    return;
  }
  std::string expected_address = json::parse(head)[0].get<std::string>();
  auto call = with_payload(*std::move(arrived));
  if (!call) return;
  check_call(*call);
  const auto* transport = std::get_if<hostkit::core::PostedMessageTransport>(&call->transport);
  fuzz::require(transport != nullptr && transport->document_address == expected_address,
                "a posted call keeps the document's address");
  (void)hostkit::caller_address_from_document(transport->document_address);
}

void decode_http(std::string_view request_line, std::string_view rest) {
  hostkit::backend::HttpCall request;
  std::size_t blank = request_line.find(' ');
  request.method = std::string(request_line.substr(0, blank));
  if (blank != std::string_view::npos) request.path = std::string(request_line.substr(blank + 1));
  // Backends hand over header names in lower case, and every header as it came.
  while (!rest.empty()) {
    std::string_view line = fuzz::next_line(rest);
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace(lower(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(rest.begin(), rest.end());

  auto arrived =
      hostkit::core::decode_http_call(request, std::string(WINDOW), std::string(WEBVIEW));
  if (!arrived) {
    fuzz::require(!arrived.error().empty(), "a refusal says why");
    return;
  }
  for (std::string_view name : {"hostkit-invoke-key", "hostkit-callback", "hostkit-error"}) {
    fuzz::require(request.headers.count(name) <= 1, "a repeated bridge header is refused");
  }
  auto call = with_payload(*std::move(arrived));
  if (!call) return;
  check_call(*call);
  fuzz::require(request.method == "POST", "only POST requests are calls");
  fuzz::require(is_decimal(header(request, "hostkit-callback").value_or("")) &&
                    is_decimal(header(request, "hostkit-error").value_or("")),
                "callback ids are written in decimal");
  const auto* transport = std::get_if<hostkit::core::HttpRequestTransport>(&call->transport);
  fuzz::require(transport != nullptr, "an HTTP call keeps its transport");
  fuzz::require(transport->origin_header == header(request, "origin"),
                "an HTTP call keeps its Origin header");
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call->payload)) {
    fuzz::require(std::ranges::equal(*bytes, request.body), "a binary body passes unchanged");
  }
  (void)hostkit::caller_address_from_origin_header(transport->origin_header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  std::string_view first = fuzz::next_line(rest);
  if (first.starts_with(POSTED_PREFIX)) {
    first.remove_prefix(POSTED_PREFIX.size());
    decode_posted(first, rest);
  } else {
    decode_http(first, rest);
  }
  return 0;
}
