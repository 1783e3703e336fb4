// decode_call_json: the JSON text of every call, in both transports.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge_wire.hpp"

namespace {

using hostkit::core::decode_call_json;
using hostkit::core::MAX_JSON_DEPTH;

// The two refusal texts; every refused case must give exactly one of them.
constexpr const char* NOT_JSON = "the call's payload is not valid JSON";
constexpr const char* TOO_DEEP = "the call's payload is nested too deeply";

std::string repeat(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// nested_arrays(3) is "[[[]]]", three arrays deep.
std::string nested_arrays(std::size_t depth) { return repeat("[", depth) + repeat("]", depth); }

// {"a":{"a":...{}...}}, `depth` objects deep.
std::string nested_objects(std::size_t depth) {
  // depth must be at least 1: nested_objects(1) is "{}" and nested_objects(3) is {"a":{"a":{}}}.
  return repeat("{\"a\":", depth - 1) + "{}" + repeat("}", depth - 1);
}

struct Decoded {
  const char* name;
  std::string text;
  std::string written;  // the value as the library writes it
};

// Each text must decode and dump back as written. dump sorts members by key bytes, so "Z" (0x5a)
// comes before "a", "z" and the two-byte é that starts with 0xc3. A repeated name keeps the later
// value, and numbers past the 64-bit ranges become doubles. The limit is on nesting, so 3002
// containers side by side, none deeper than 3, are accepted.
TEST(JsonDecoding, DecodesValuesAsTheLibraryReadsThem) {
  const Decoded cases[] = {
      {"nested values", R"({"list":[1,[true,null],{"k":"v"}],"n":-2.5})",
       R"({"list":[1,[true,null],{"k":"v"}],"n":-2.5})"},
      {"members in byte order", "{\"\xc3\xa9\":1,\"z\":2,\"Z\":3,\"a\":4}",
       "{\"Z\":3,\"a\":4,\"z\":2,\"\xc3\xa9\":1}"},
      {"a repeated name keeps the later value", R"({"b":1,"a":2,"b":{"c":[3]}})",
       R"({"a":2,"b":{"c":[3]}})"},
      {"escapes and UTF-8", R"(["\u00e9\ud83d\ude00\n", "é"])",
       "[\"\xc3\xa9\xf0\x9f\x98\x80\\n\",\"\xc3\xa9\"]"},
      {"the largest whole number", "18446744073709551615", "18446744073709551615"},
      {"the smallest whole number", "-9223372036854775808", "-9223372036854775808"},
      {"whole numbers past 64 bits become floats", "[18446744073709551616,-9223372036854775809]",
       "[1.8446744073709552e+19,-9.223372036854776e+18]"},
      {"a float near the largest", "1.7e308", "1.7e+308"},
      {"a scalar in white space", " \t\ntrue\r\n", "true"},
      {"empty containers", "[{},[],{\"\":[]}]", R"([{},[],{"":[]}])"},
      {"arrays at the depth limit", nested_arrays(MAX_JSON_DEPTH), nested_arrays(MAX_JSON_DEPTH)},
      {"objects at the depth limit", nested_objects(MAX_JSON_DEPTH),
       nested_objects(MAX_JSON_DEPTH)},
      {"many containers side by side", "[" + repeat("{},[[]],", 1000) + "{}]",
       "[" + repeat("{},[[]],", 1000) + "{}]"},
  };
  for (const Decoded& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_call_json(c.text);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->dump(), c.written);
  }
}

struct Refused {
  const char* name;
  std::string text;
  const char* error;
};

TEST(JsonDecoding, RefusesWhatIsNotJsonOrTooDeep) {
  // The NUL cases give the length explicitly so the NUL stays in the text. 1e309 and -1e400 lie
  // beyond the range of a double, while 1.7e308 decodes.
  const Refused cases[] = {
      {"empty text", "", NOT_JSON},
      {"white space only", " \n", NOT_JSON},
      {"truncated array", "[1,2", NOT_JSON},
      {"truncated member", R"({"a":)", NOT_JSON},
      {"truncated string", R"("abc)", NOT_JSON},
      {"truncated literal", "tru", NOT_JSON},
      {"text after the value", "[1] [2]", NOT_JSON},
      {"a NUL byte after the value", std::string("{}\0{", 3), NOT_JSON},
      {"a NUL byte in a string", std::string("\"a\0\"", 4), NOT_JSON},
      {"invalid UTF-8", "\"\xff\"", NOT_JSON},
      {"an overlong UTF-8 sequence", "\"\xc0\xaf\"", NOT_JSON},
      {"an escaped lone surrogate", R"("\ud800")", NOT_JSON},
      {"a float too large", "[1e309]", NOT_JSON},
      {"a float too large below zero", "-1e400", NOT_JSON},
      {"single quotes", "['a']", NOT_JSON},
      {"a comment", "[1 /* two */]", NOT_JSON},
      {"arrays past the depth limit", nested_arrays(MAX_JSON_DEPTH + 1), TOO_DEEP},
      {"objects past the depth limit", nested_objects(MAX_JSON_DEPTH + 1), TOO_DEEP},
      {"far past the depth limit", nested_arrays(100'000), TOO_DEEP},
      // The first fault in the text is the one reported.
      {"too deep, then truncated", repeat("[", MAX_JSON_DEPTH + 1), TOO_DEEP},
      {"invalid, then too deep", "[x" + nested_arrays(MAX_JSON_DEPTH + 1), NOT_JSON},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_call_json(c.text);
    // The streamed dump is evaluated only when the assertion fails, which is when a value was
    // decoded.
    ASSERT_FALSE(decoded) << decoded->dump();
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
