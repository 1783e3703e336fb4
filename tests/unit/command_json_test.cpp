// The readers of optional whole-number members (ids and handlers a page passes).
#include <gtest/gtest.h>

#include "core/command_json.hpp"

namespace {

using nlohmann::json;

// One row of the table: an object and what optional_whole_number must give for key "rid", which is
// an empty optional when the member is absent or null, a value, or an error text that names the
// key.
struct WholeNumberCase {
  const char* name;
  json object;
  std::expected<std::optional<std::uint64_t>, std::string> expected;
};

// The "largest" row holds 2^64 − 2048, the largest value below 2^64 that a double holds exactly.
// The "2^64" row is the first value past the uint64_t range.
TEST(CommandJson, OptionalWholeNumberReadsSetMembersAndNamesTheKeyInErrors) {
  const std::vector<WholeNumberCase> cases = {
      {"absent", json::object(), std::nullopt},
      {"null", {{"rid", nullptr}}, std::nullopt},
      {"zero", {{"rid", 0}}, std::optional<std::uint64_t>(0)},
      {"whole float", {{"rid", 7.0}}, std::optional<std::uint64_t>(7)},
      {"largest",
       {{"rid", std::uint64_t{18446744073709549568U}}},
       std::optional<std::uint64_t>(18446744073709549568U)},
      {"text", {{"rid", "7"}}, std::unexpected(std::string("key rid must be a number"))},
      {"list",
       {{"rid", json::array({7})}},
       std::unexpected(std::string("key rid must be a number"))},
      {"fraction", {{"rid", 1.5}}, std::unexpected(std::string("key rid must be a whole number"))},
      {"negative", {{"rid", -1}}, std::unexpected(std::string("key rid must be a whole number"))},
      {"2^64",
       {{"rid", 18446744073709551616.0}},
       std::unexpected(std::string("key rid must be a whole number"))},
  };
  for (const auto& item : cases) {
    // Failures are labelled with the row's name.
    SCOPED_TRACE(item.name);
    EXPECT_EQ(hostkit::core::optional_whole_number(item.object, "rid"), item.expected);
    // A set member reads as the required reader reads it.
    if (item.object.contains("rid") && !item.object["rid"].is_null()) {
      // Only rows with a set member reach this, because whole_number_arg yields a plain number and
      // cannot express the empty optional that absent and null rows expect.
      auto required = hostkit::core::whole_number_arg(item.object, "rid");
      // The required reader's result is lifted into the table's type: a value becomes an engaged
      // optional and an error keeps its text. Both readers must therefore give identical messages.
      EXPECT_EQ(required ? decltype(item.expected)(std::optional(*required))
                         : std::unexpected(required.error()),
                item.expected);
    }
  }
}

}  // namespace
