// parse_url_pattern and url_pattern_matches. The input is a pattern, a line break and a URL
// to match it against. What compiles is normalised; a pattern written as a URL's own text
// matches that URL; the compiled components decide as the general wildcard walk does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/access/wildcard.hpp"
#include "fuzz_check.hpp"
#include "hostkit/access.hpp"

namespace {

void check_compiled(const hostkit::UrlPattern& pattern, std::string_view text) {
  fuzz::require(pattern.text() == text, "the pattern keeps its text");
  fuzz::require(!pattern.protocol().empty() && !fuzz::has_upper_ascii(pattern.protocol()),
                "the protocol is non-empty and lower case");
  fuzz::require(!pattern.hostname().empty() && !fuzz::has_upper_ascii(pattern.hostname()),
                "the hostname is non-empty and lower case");
  // Credentials in a pattern are refused, so a compiled pattern holds "*" for both and any
  // userinfo passes them.
  fuzz::require(pattern.username() == "*" && pattern.password() == "*",
                "user name and password match anything");
  // An empty port is not a number here; it gets through the next check only by its own case. For
  // example, "8080" passes and "80a" fails.
  bool port_is_number = !pattern.port().empty() && std::ranges::all_of(pattern.port(), [](char c) {
    return c >= '0' && c <= '9';
  });
  fuzz::require(pattern.port().empty() || pattern.port() == "*" || port_is_number,
                "the port is empty, a wildcard or a number");
  // An empty port passes, since starts_with finds no '0'. "0" passes by its own case, while "08"
  // fails.
  fuzz::require(!pattern.port().starts_with('0') || pattern.port() == "0",
                "the port has no leading zeros");
}

// The rule component by component, each through the general walk.
bool matches_by_walk(const hostkit::UrlPattern& pattern, const hostkit::Url& url) {
  using hostkit::core::wildcard_matches;
  std::string_view userinfo = url.userinfo();
  // Without a colon, find returns npos and min clamps it to the size. The whole userinfo is then
  // the user name and the password is empty.
  std::size_t colon = std::min(userinfo.find(':'), userinfo.size());
  std::string_view password = colon < userinfo.size() ? userinfo.substr(colon + 1) : "";
  // A URL without a port is walked as the empty text, so only an empty or wildcard pattern port
  // matches it. Port 8080 is walked as "8080".
  std::string port = url.port() ? std::to_string(*url.port()) : "";
  // A missing query or fragment is also walked as the empty text.
  return wildcard_matches(pattern.protocol(), url.scheme()) &&
         wildcard_matches(pattern.username(), userinfo.substr(0, colon)) &&
         wildcard_matches(pattern.password(), password) &&
         wildcard_matches(pattern.hostname(), url.host()) &&
         wildcard_matches(pattern.port(), port) &&
         wildcard_matches(pattern.pathname(), url.path()) &&
         wildcard_matches(pattern.search(), url.query().value_or("")) &&
         wildcard_matches(pattern.hash(), url.fragment().value_or(""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  std::size_t split = input.find('\n');
  std::string_view pattern_text = input.substr(0, split);
  // Without a line break, the whole input is both the pattern and the URL, so the own-text check
  // below always runs for it.
  std::string_view url_text =
      split == std::string_view::npos ? pattern_text : input.substr(split + 1);

  auto pattern = hostkit::parse_url_pattern(pattern_text);
  if (!pattern) {
    fuzz::require(!hostkit::error_text(pattern.error()).empty(), "a refusal says why");
    return 0;
  }
  check_compiled(*pattern, pattern_text);

  auto url = hostkit::parse_url(url_text);
  // A URL that fails to parse leaves nothing to match against, so it is skipped without a check.
  if (!url) return 0;
  bool matches = hostkit::url_pattern_matches(*pattern, *url);
  // url_pattern_matches must give the same answer as running wildcard_matches over every
  // normalised component.
  fuzz::require(matches == matches_by_walk(*pattern, *url),
                "the compiled pattern decides as the general walk does");
  if (url_text == pattern_text) {
    fuzz::require(matches, "a URL's own text, as a pattern, matches the URL");
  }
  return 0;
}
