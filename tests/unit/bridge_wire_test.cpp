#include "core/bridge_wire.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using hostkit::backend::HttpCall;
using hostkit::core::BridgeCall;
using nlohmann::json;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

HttpCall json_request(std::string_view body) {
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
  auto call = hostkit::core::decode_http_call(json_request(R"({"a":[1,2]})"), "main", "main");
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:app|name");
  EXPECT_EQ(call->callback, 3u);
  EXPECT_EQ(call->error, 4u);
  EXPECT_EQ(call->invoke_key, "k");
  EXPECT_EQ(std::get<hostkit::core::HttpRequestTransport>(call->transport).origin_header,
            "https://game.example");
  EXPECT_EQ(std::get<json>(call->payload), (json{{"a", {1, 2}}}));

  auto raw = json_request("\x01\x02");
  raw.headers["content-type"] = "application/octet-stream";
  auto binary = hostkit::core::decode_http_call(raw, "main", "main");
  ASSERT_TRUE(binary);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(binary->payload),
            (std::vector<std::uint8_t>{1, 2}));

  auto parameters = json_request(R"({"a":1})");
  parameters.headers["content-type"] = "application/json; charset=utf-8";
  auto with_charset = hostkit::core::decode_http_call(parameters, "main", "main");
  ASSERT_TRUE(with_charset);
  EXPECT_EQ(std::get<json>(with_charset->payload), (json{{"a", 1}}));
  parameters.headers["content-type"] = "application/jsonx";
  auto not_json = hostkit::core::decode_http_call(parameters, "main", "main");
  ASSERT_TRUE(not_json);
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(not_json->payload));

  auto no_origin = json_request("{}");
  no_origin.headers.erase("origin");
  auto decoded = hostkit::core::decode_http_call(no_origin, "main", "main");
  ASSERT_TRUE(decoded) << "a missing Origin is the access rule's to answer";
  EXPECT_FALSE(std::get<hostkit::core::HttpRequestTransport>(decoded->transport).origin_header);
}

TEST(BridgeWire, RefusesMalformedHttpCalls) {
  struct Case {
    const char* what;
    std::function<void(HttpCall&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"GET", [](auto& r) { r.method = "GET"; }, "calls must be POST requests"},
      {"no command", [](auto& r) { r.path = "/"; }, "invalid command path"},
      {"bad escape", [](auto& r) { r.path = "/%zz"; }, "invalid command path"},
      {"not UTF-8", [](auto& r) { r.path = "/%FF"; }, "invalid command path"},
      {"escaped NUL", [](auto& r) { r.path = "/greet%00x"; }, "invalid command path"},
      {"no callback", [](auto& r) { r.headers.erase("hostkit-callback"); }, "invalid callback id"},
      {"negative id", [](auto& r) { r.headers["hostkit-error"] = "-1"; }, "invalid error id"},
      {"huge id", [](auto& r) { r.headers["hostkit-error"] = "4294967296"; }, "invalid error id"},
      {"not JSON", [](auto& r) { r.body = bytes("{nope"); },
       "the call's payload is not valid JSON"},
      {"invalid UTF-8", [](auto& r) { r.body = bytes("\"\xff\""); },
       "the call's payload is not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpCall request = json_request("{}");
    c.spoil(request);
    auto call = hostkit::core::decode_http_call(request, "main", "main");
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), c.error);
  }
}

TEST(BridgeWire, DecodesPostedCallsAndRefusesMalformedOnes) {
  auto call = hostkit::core::decode_posted_call(
      R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":"abc"}})",
      "https://game.example/p", "main", "main");
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "greet");
  EXPECT_EQ(std::get<hostkit::core::PostedMessageTransport>(call->transport).document_address,
            "https://game.example/p");
  EXPECT_EQ(std::get<json>(call->payload), (json{{"name", "abc"}}));

  const std::pair<const char*, const char*> bad[] = {
      {"[1]", "a call must be a JSON object"},
      {"{", "the call's payload is not valid JSON"},
      {R"({"callback":1,"error":2,"key":"k"})", "the call names no command"},
      {R"({"cmd":"x","callback":1,"error":2})", "the call has no key"},
      {R"({"cmd":"x","callback":-1,"error":2,"key":"k"})", "invalid callback id"},
      {R"({"cmd":"x","callback":1,"error":"2","key":"k"})", "invalid error id"},
  };
  for (const auto& [message, error] : bad) {
    auto refused = hostkit::core::decode_posted_call(message, "https://h/", "main", "main");
    ASSERT_FALSE(refused) << message;
    EXPECT_EQ(refused.error(), error) << message;
  }
}

// A page could nest a payload a hundred thousand levels deep in a few hundred kilobytes;
// the JSON library's recursive copy of such a value overflowed the stack.
TEST(BridgeWire, RefusesPayloadsNestedTooDeeplyInBothTransports) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto posted = [](const std::string& payload) {
    return hostkit::core::decode_posted_call(
        R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":)" + payload + "}",
        "https://h/", "main", "main");
  };
  auto http = [](const std::string& payload) {
    return hostkit::core::decode_http_call(json_request(payload), "main", "main");
  };

  for (std::size_t depth : {std::size_t{128}, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    for (const auto& call : {posted(nested(depth)), http(nested(depth + 1))}) {
      ASSERT_FALSE(call);
      EXPECT_EQ(call.error(), "the call's payload is nested too deeply");
    }
  }
  // The whole text may be 128 levels deep, the posted call's own object included.
  auto deepest_posted = posted(nested(127));
  ASSERT_TRUE(deepest_posted) << deepest_posted.error();
  EXPECT_EQ(std::get<json>(deepest_posted->payload).dump(), nested(127));
  auto deepest_http = http(nested(128));
  ASSERT_TRUE(deepest_http) << deepest_http.error();
  EXPECT_EQ(std::get<json>(deepest_http->payload).dump(), nested(128));
}

TEST(BridgeWire, ReplyScriptsCarryAnswersAsData) {
  EXPECT_EQ(hostkit::core::reply_script({5, json{{"t", "</script>"}}}),
            R"(window.__HOSTKIT_INTERNALS__.runCallback(5, {"t":"</script>"});)");
  EXPECT_EQ(hostkit::core::reply_script({6, std::unexpected(std::string("no\n\"way\""))}),
            R"(window.__HOSTKIT_INTERNALS__.runCallback(6, "no\n\"way\"");)");
}

}  // namespace
