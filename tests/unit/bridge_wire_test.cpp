/*
 * Checks the wire decoders that turn an HTTP request or a posted message into a BridgeCall, and
 * the encoder for posted answers. Both decoders read the call's head first and leave the payload
 * to decode_payload, which whole_call applies afterwards as the bridge does. decode_posted also
 * unwraps the posted decoder's failure, which either carries a reply for the error callback or is
 * empty when the call is dropped. The tests fix the header names, id ranges, content types and
 * nesting limit each transport accepts, and the exact error text for each refusal.
 */
#include "core/bridge_wire.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using hostkit::backend::HttpCall;
using hostkit::backend::PostedCall;
using hostkit::core::BridgeCall;
using nlohmann::json;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A call decoded as the bridge does it: the head, then the payload.
std::expected<BridgeCall, std::string> whole_call(
    std::expected<hostkit::core::ArrivedCall, std::string> arrived) {
  // A failed head passes its error straight through, so the payload is never decoded.
  if (!arrived) return std::unexpected(arrived.error());
  auto payload = hostkit::core::decode_payload(std::move(arrived->payload));
  if (!payload) return std::unexpected(payload.error());
  arrived->call.payload = *std::move(payload);
  return std::move(arrived->call);
}

std::expected<BridgeCall, std::string> decode_http(HttpCall request) {
  return whole_call(hostkit::core::decode_http_call(std::move(request), "main", "main"));
}

// The head of a posted call as the relay writes it.
std::string posted_head(const json& command, const json& key, const json& callback,
                        const json& error) {
  // The head is a JSON array holding the document address, command, invoke key, value callback id
  // and error callback id, in that order.
  return json::array({"https://game.example/p", command, key, callback, error}).dump();
}

std::expected<BridgeCall, std::string> decode_posted(std::string head, std::string payload) {
  auto arrived = hostkit::core::decode_posted_call(PostedCall{std::move(head), std::move(payload)},
                                                   "main", "main");
  if (!arrived) {
    // An empty error means the call is dropped unanswered, reported here as "<dropped>".
    if (!arrived.error()) return std::unexpected("<dropped>");
    // Answered refusals go to the error callback, which is 2 in every head built here that has a
    // readable one.
    EXPECT_EQ(arrived.error()->callback_id, 2u) << "answered to the error callback";
    return std::unexpected(arrived.error()->answer.error());
  }
  return whole_call(*std::move(arrived));
}

HttpCall json_request(std::string_view body) {
  // The path is the command name with its colon and bar percent-escaped, so it decodes to
  // plugin:app|name. Each test spoils one part of this otherwise valid request.
  return HttpCall{.method = "POST",
                  .path = "/plugin%3Aapp%7Cname",
                  .headers = {{"content-type", "application/json"},
                              {"hostkit-callback", "3"},
                              {"hostkit-error", "4"},
                              {"hostkit-invoke-key", "k"},
                              {"origin", "https://game.example"}},
                  .body = bytes(body)};
}

TEST(BridgeWire, DecodesAnHttpCall) {
  auto call = decode_http(json_request(R"({"a":[1,2]})"));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:app|name");
  EXPECT_EQ(call->callback, 3u);
  EXPECT_EQ(call->error, 4u);
  EXPECT_EQ(call->invoke_key, "k");
  EXPECT_EQ(std::get<hostkit::core::HttpRequestTransport>(call->transport).origin_header,
            "https://game.example");
  EXPECT_EQ(std::get<json>(call->payload), (json{{"a", {1, 2}}}));

  // With the octet-stream type the body is kept as raw bytes instead of being parsed.
  auto raw = json_request("\x01\x02");
  raw.headers.find("content-type")->second = "application/octet-stream";
  auto binary = decode_http(raw);
  ASSERT_TRUE(binary);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(binary->payload),
            (std::vector<std::uint8_t>{1, 2}));

  auto parameters = json_request(R"({"a":1})");
  // A charset parameter still counts as JSON, but a longer type name such as application/jsonx
  // does not, and its body stays bytes.
  parameters.headers.find("content-type")->second = "application/json; charset=utf-8";
  auto with_charset = decode_http(parameters);
  ASSERT_TRUE(with_charset);
  EXPECT_EQ(std::get<json>(with_charset->payload), (json{{"a", 1}}));
  parameters.headers.find("content-type")->second = "application/jsonx";
  auto not_json = decode_http(parameters);
  ASSERT_TRUE(not_json);
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(not_json->payload));

  auto no_origin = json_request("{}");
  no_origin.headers.erase("origin");
  auto decoded = decode_http(no_origin);
  ASSERT_TRUE(decoded) << "a missing Origin is the access rule's to answer";
  EXPECT_FALSE(std::get<hostkit::core::HttpRequestTransport>(decoded->transport).origin_header);
}

TEST(BridgeWire, RefusesMalformedHttpCalls) {
  struct Case {
    const char* what;
    std::function<void(HttpCall&)> spoil;
    const char* error;
  };
  // Ids must fit in 32 unsigned bits, so -1 and 4294967296, one past the largest, are refused.
  // Path escapes must decode to UTF-8 that holds no NUL.
  const Case cases[] = {
      {"GET", [](auto& r) { r.method = "GET"; }, "calls must be POST requests"},
      {"no command", [](auto& r) { r.path = "/"; }, "invalid command path"},
      {"bad escape", [](auto& r) { r.path = "/%zz"; }, "invalid command path"},
      {"not UTF-8", [](auto& r) { r.path = "/%FF"; }, "invalid command path"},
      {"escaped NUL", [](auto& r) { r.path = "/greet%00x"; }, "invalid command path"},
      {"no callback", [](auto& r) { r.headers.erase("hostkit-callback"); }, "invalid callback id"},
      {"negative id", [](auto& r) { r.headers.find("hostkit-error")->second = "-1"; },
       "invalid error id"},
      {"huge id", [](auto& r) { r.headers.find("hostkit-error")->second = "4294967296"; },
       "invalid error id"},
      // Two values of one bridge header: neither is taken.
      {"two keys", [](auto& r) { r.headers.emplace("hostkit-invoke-key", "k"); },
       "repeated hostkit-invoke-key header"},
      {"two callbacks", [](auto& r) { r.headers.emplace("hostkit-callback", "5"); },
       "repeated hostkit-callback header"},
      {"two error ids", [](auto& r) { r.headers.emplace("hostkit-error", "4"); },
       "repeated hostkit-error header"},
      {"not JSON", [](auto& r) { r.body = bytes("{nope"); },
       "the call's payload is not valid JSON"},
      {"invalid UTF-8", [](auto& r) { r.body = bytes("\"\xff\""); },
       "the call's payload is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpCall request = json_request("{}");
    c.spoil(request);
    auto call = decode_http(request);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), c.error);
  }
}

TEST(BridgeWire, DecodesPostedCallsAndRefusesMalformedOnes) {
  auto call = decode_posted(posted_head("greet", "k", 1, 2), R"({"name":"abc"})");
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "greet");
  EXPECT_EQ(call->invoke_key, "k");
  EXPECT_EQ(call->callback, 1u);
  EXPECT_EQ(call->error, 2u);
  EXPECT_EQ(std::get<hostkit::core::PostedMessageTransport>(call->transport).document_address,
            "https://game.example/p");
  EXPECT_EQ(std::get<json>(call->payload), (json{{"name", "abc"}}));
  // An empty posted payload decodes as an empty object.
  auto empty = decode_posted(posted_head("greet", "k", 1, 2), "");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(std::get<json>(empty->payload), json::object());
  // A key that is no text reads as no key, which the access rule then drops.
  auto keyless = decode_posted(posted_head("greet", nullptr, 1, 2), "{}");
  ASSERT_TRUE(keyless) << keyless.error();
  EXPECT_EQ(keyless->invoke_key, "");

  // A missing or empty command and an out-of-range callback id are answered with errors. A head
  // whose error id cannot be read, one with only four elements, one with a null address, or one
  // that is not JSON is dropped.
  const std::pair<std::string, const char*> bad[] = {
      {posted_head(nullptr, "k", 1, 2), "the call names no command"},
      {posted_head("", "k", 1, 2), "the call names no command"},
      {posted_head("x", "k", -1, 2), "invalid callback id"},
      {posted_head("x", "k", 4294967296, 2), "invalid callback id"},
      // Without an error callback there is nothing to answer with.
      {posted_head("x", "k", 1, nullptr), "<dropped>"},
      {posted_head("x", "k", 1, 2.5), "<dropped>"},
      {R"(["https://game.example/p","x","k",1])", "<dropped>"},
      {R"([null,"x","k",1,2])", "<dropped>"},
      {"{", "<dropped>"},
      // A head past the largest call is not read at all.
      {posted_head(std::string(hostkit::backend::MAX_CALL_BYTES, 'x'), "k", 1, 2), "<dropped>"},
  };
  for (const auto& [head, error] : bad) {
    auto refused = decode_posted(head, "{}");
    ASSERT_FALSE(refused) << head.substr(0, 80);
    EXPECT_EQ(refused.error(), error) << head.substr(0, 80);
  }
  auto not_json = decode_posted(posted_head("x", "k", 1, 2), "{nope");
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error(), "the call's payload is not valid JSON");
}

// A page could nest a payload a hundred thousand levels deep in a few hundred kilobytes;
// the JSON library's recursive copy of such a value overflowed the stack.
TEST(BridgeWire, RefusesPayloadsNestedTooDeeplyInBothTransports) {
  // Builds depth opening brackets and then depth closing ones: empty arrays nested depth levels
  // deep.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto posted = [](const std::string& payload) {
    return decode_posted(posted_head("greet", "k", 1, 2), payload);
  };
  auto http = [](const std::string& payload) { return decode_http(json_request(payload)); };

  // Depth 128 is the deepest accepted. Both 129 and far deeper are refused with the same error in
  // both transports.
  for (std::size_t depth : {std::size_t{129}, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    for (const auto& call : {posted(nested(depth)), http(nested(depth))}) {
      ASSERT_FALSE(call);
      EXPECT_EQ(call.error(), "the call's payload is nested too deeply");
    }
  }
  for (const auto& call : {posted(nested(128)), http(nested(128))}) {
    ASSERT_TRUE(call) << call.error();
    // The accepted value round-trips: dumping it gives back the same text.
    EXPECT_EQ(std::get<json>(call->payload).dump(), nested(128));
  }
}

TEST(BridgeWire, PostedAnswersNameTheirCallback) {
  // A posted answer is a two-element array of the callback id and either the value or the error
  // text as a JSON string. The closing script tag is left unescaped in this form.
  EXPECT_EQ(hostkit::core::posted_answer({5, json{{"t", "</script>"}}}),
            R"([5,{"t":"</script>"}])");
  EXPECT_EQ(hostkit::core::posted_answer({6, std::unexpected(std::string("no\n\"way\""))}),
            R"([6,"no\n\"way\""])");
}

}  // namespace
