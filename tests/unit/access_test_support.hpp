// Small builders shared by the access tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/access.hpp"

namespace test {

// Parses a URL for a test. Text that fails to parse records a non-fatal failure and yields a
// default Url, so the test goes on.
inline hostkit::Url url(std::string_view text) {
  auto parsed = hostkit::parse_url(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : hostkit::Url();
}

// Compiles each text in order. A text that fails records a failure and is skipped, so the result
// can be shorter than the list given.
inline std::vector<hostkit::LabelPattern> labels(std::initializer_list<std::string_view> texts) {
  std::vector<hostkit::LabelPattern> patterns;
  for (std::string_view text : texts) {
    auto pattern = hostkit::compile_label_pattern(text);
    EXPECT_TRUE(pattern) << text;
    if (pattern) patterns.push_back(*pattern);
  }
  return patterns;
}

// Wraps a parsed URL pattern as a remote grant origin.
inline hostkit::GrantOrigin remote(std::string_view pattern_text) {
  auto pattern = hostkit::parse_url_pattern(pattern_text);
  EXPECT_TRUE(pattern) << pattern_text;
  return hostkit::remote_grant_origin(*pattern);
}

// Builds a grant with no scope_id. Window and webview label texts are compiled through labels(),
// and webviews default to none.
inline hostkit::CommandGrant grant(hostkit::GrantOrigin origin,
                                   std::initializer_list<std::string_view> windows,
                                   std::initializer_list<std::string_view> webviews = {}) {
  return hostkit::CommandGrant{
      .scope_id = std::nullopt,
      .window_labels = labels(windows),
      .webview_labels = labels(webviews),
      .origin = std::move(origin),
  };
}

// Flattens the window label pattern texts of all grants, in grant order and then in each grant's
// pattern order.
inline std::vector<std::string> window_pattern_texts(const std::vector<hostkit::CommandGrant>& g) {
  std::vector<std::string> texts;
  for (const auto& record : g) {
    for (const auto& pattern : record.window_labels) texts.push_back(pattern.text());
  }
  return texts;
}

}  // namespace test
