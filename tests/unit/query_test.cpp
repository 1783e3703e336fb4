/*
 * Tests decode_query, which splits a form-urlencoded query into key and value pairs in their order
 * of appearance. A table of cases compares the whole decoded list, covering separators, plus
 * signs, percent escapes and invalid UTF-8, and a last test walks the returned range with its
 * iterator.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hostkit/query.hpp"

#include "case_names.hpp"

namespace {

using hostkit::QueryPair;

// Copies the range decode_query returns into a vector so it compares with the expected pairs in
// one check.
std::vector<QueryPair> pairs_of(std::string_view query) {
  std::vector<QueryPair> pairs;
  for (const QueryPair& pair : hostkit::decode_query(query)) pairs.push_back(pair);
  return pairs;
}

struct DecodeCase {
  const char* name;
  std::string_view query;
  std::vector<QueryPair> pairs;
};

class DecodeQueryTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeQueryTest, GivesThePairsInOrder) {
  EXPECT_EQ(pairs_of(GetParam().query), GetParam().pairs);
}

// The bytes the cases below expect in place of invalid UTF-8.
const std::string REPLACEMENT = "\xEF\xBF\xBD";

// Plus becomes a blank before escapes are decoded, so %2B survives as a plus; malformed escapes
// stay as written; a truncated sequence gives one REPLACEMENT, while overlong, surrogate and
// out-of-range forms give one per byte.
INSTANTIATE_TEST_SUITE_P(
    FormUrlencoded, DecodeQueryTest,
    ::testing::Values(
        DecodeCase{"empty", "", {}},
        DecodeCase{"pairs_in_order", "b=2&a=1&b=3", {{"b", "2"}, {"a", "1"}, {"b", "3"}}},
        DecodeCase{"empty_parts_skipped", "&&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        DecodeCase{"no_equals_gives_empty_value", "flag&a=1", {{"flag", ""}, {"a", "1"}}},
        DecodeCase{"empty_key", "=x", {{"", "x"}}},
        DecodeCase{"split_at_first_equals", "a=b=c", {{"a", "b=c"}}},
        DecodeCase{"plus_is_blank", "a+b=c+d", {{"a b", "c d"}}},
        DecodeCase{"escapes_in_key_and_value", "%64omain=%73%2B%2b", {{"domain", "s++"}}},
        DecodeCase{"escape_decoded_after_plus", "k=%2B+", {{"k", "+ "}}},
        DecodeCase{"bad_escapes_stay", "k=%zz%4&j=100%", {{"k", "%zz%4"}, {"j", "100%"}}},
        DecodeCase{"escaped_separators_are_data", "k=%26%3D", {{"k", "&="}}},
        DecodeCase{"escaped_utf8", "k=%E4%B8%AD%C3%A9", {{"k", "中é"}}},
        DecodeCase{"raw_utf8_kept", "k=中", {{"k", "中"}}},
        DecodeCase{"nul_byte", "k=a%00b", {{"k", std::string("a\0b", 3)}}},
        DecodeCase{"invalid_byte", "k=%FFa", {{"k", REPLACEMENT + "a"}}},
        DecodeCase{"truncated_sequence_is_one_replacement", "k=%E4%B8", {{"k", REPLACEMENT}}},
        DecodeCase{"sequence_broken_by_ascii", "k=%C3(", {{"k", REPLACEMENT + "("}}},
        DecodeCase{"overlong_form", "k=%C0%AF", {{"k", REPLACEMENT + REPLACEMENT}}},
        DecodeCase{"surrogate", "k=%ED%A0%80", {{"k", REPLACEMENT + REPLACEMENT + REPLACEMENT}}},
        DecodeCase{"above_unicode_range",
                   "k=%F4%90%80%80",
                   {{"k", REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT}}},
        DecodeCase{"largest_code_point", "k=%F4%8F%BF%BF", {{"k", "\xF4\x8F\xBF\xBF"}}},
        DecodeCase{"invalid_key", "%FF=1", {{REPLACEMENT, "1"}}}),
    test::CaseName());

// Three pairs take three steps from begin to end, and the repeated key a keeps both values in
// order.
TEST(DecodeQuery, IteratorStepsPairByPair) {
  auto pairs = hostkit::decode_query("a=1&domain=s12&a=2");
  auto it = pairs.begin();
  ASSERT_NE(it, pairs.end());
  EXPECT_EQ(it->key, "a");
  ++it;
  EXPECT_EQ(*it, (QueryPair{"domain", "s12"}));
  ++it;
  EXPECT_EQ(it->value, "2");
  ++it;
  EXPECT_EQ(it, pairs.end());
}

}  // namespace
