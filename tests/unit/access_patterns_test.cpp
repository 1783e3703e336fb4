// Label patterns and URL patterns of the access tables.
#include <gtest/gtest.h>

#include <string>

#include "core/access/wildcard.hpp"
#include "hostkit/access.hpp"

namespace {

// One row of a matching table: a pattern text, a subject, and whether the pattern must match it.
// The WildcardText test reuses it, with the label field holding any subject text.
struct LabelCase {
  std::string pattern;
  std::string label;
  bool matches;
};

// Matching covers the whole label and is case-sensitive. A pattern with no wildcard must equal the
// label exactly, "*" takes any run of characters including none, and "?" takes exactly one
// character. So the empty pattern matches only the empty label, and "game-*" needs the "-" to be
// present.
TEST(LabelPattern, MatchesWholeLabels) {
  // Rows such as {"*ab", "aab"} need the star to try more than one length. If the star takes
  // nothing, "aab" is left against "ab" and fails. Only the split "a" then "ab" succeeds.
  const LabelCase cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", " main", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "any label", true},
      {"game-*", "game-1", true},
      {"game-*", "game-", true},
      {"game-*", "game", false},
      {"*-view", "side-view", true},
      {"*-view", "side-viewer", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*ab", "aab", true},
      {"?ain", "main", true},
      {"?ain", "ain", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      // "?" takes one character, not one byte.
      {"?", "\xc3\xa9", true},
      {"??", "\xc3\xa9", false},
      {"*?", "\xc3\xa9", true},
      {"", "", true},
      {"", "main", false},
  };
  // Each row compiles its own pattern, so a failure message names the exact row.
  for (const auto& c : cases) {
    auto pattern = hostkit::compile_label_pattern(c.pattern);
    // This is an ASSERT rather than an EXPECT because the lines below dereference the compiled
    // pattern.
    ASSERT_TRUE(pattern) << c.pattern;
    // The compiled pattern keeps its source text exactly as given.
    EXPECT_EQ(pattern->text(), c.pattern);
    EXPECT_EQ(hostkit::label_pattern_matches(*pattern, c.label), c.matches)
        << "pattern \"" << c.pattern << "\", label \"" << c.label << "\"";
  }
}

// Texts are matched in the form found when they are made (a literal, "*" alone, a literal
// and then stars); each form must decide as the general walk does.
TEST(WildcardText, EveryFormAgreesWithTheGeneralMatcher) {
  // The rows are grouped by the form a text takes when it is made. In the prefix rows, trailing
  // stars act as one, so "game-**" still matches "game-". The prefix is compared byte by byte:
  // "\xc3*" matches the two-byte subject because its single byte is the subject's first. The
  // two-byte prefix does not match the one-byte subject. In the general rows, {"a*?", "a"} fails
  // because "?" still needs a character after the star takes none.
  const LabelCase cases[] = {
      // literal
      {"main", "main", true},
      {"main", "mainx", false},
      {"main", "mai", false},
      {"", "", true},
      {"", "x", false},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", true},
      // anything
      {"*", "", true},
      {"**", "any text", true},
      {"*", "\xc3\xa9", true},
      // prefix
      {"/*", "/", true},
      {"/*", "/qvrn/game.php", true},
      {"/*", "", false},
      {"/*", "x/", false},
      {"game-**", "game-", true},
      {"game-*", "gam", false},
      {"\xc3*", "\xc3\xa9", true},
      {"\xc3\xa9*", "\xc3", false},
      // general: stars inside, or a "?"
      {"*.velmora.example", "cdn.velmora.example", true},
      {"*.velmora.example", "velmora.example", false},
      {"a*b", "ab", true},
      {"a*b",
       "a\xc3\xa9"
       "b",
       true},
      {"a*b", "a\xc3\xa9", false},
      {"a?", "a\xc3\xa9", true},
      {"a*?", "a", false},
      {"?*", "\xc3\xa9", true},
      {"a?*", "ab", true},
  };
  // Each row is checked twice: against the expected value, and against core::wildcard_matches on
  // the raw texts. A fast form that decides differently from the general walk therefore fails even
  // on inputs the table gets right.
  for (const auto& c : cases) {
    // Constructing a WildcardText chooses its form from the pattern text. The same object is then
    // asked twice.
    hostkit::WildcardText text(c.pattern);
    EXPECT_EQ(text.matches(c.label), c.matches)
        << "pattern \"" << c.pattern << "\", subject \"" << c.label << "\"";
    EXPECT_EQ(text.matches(c.label), hostkit::core::wildcard_matches(c.pattern, c.label))
        << "pattern \"" << c.pattern << "\", subject \"" << c.label << "\"";
  }
}

// Only "*" and "?" are wildcards. Brackets, braces and a backslash escape make compilation fail
// instead of being read as literal characters.
TEST(LabelPattern, RicherGlobSyntaxDoesNotCompile) {
  for (std::string text : {"win[12]", "win[!1]", "{main,side}", "main\\*"}) {
    auto pattern = hostkit::compile_label_pattern(text);
    ASSERT_FALSE(pattern) << text;
    // The error text must quote the whole rejected pattern, so a user can see which table entry
    // was refused.
    EXPECT_NE(hostkit::error_text(pattern.error()).find(text), std::string::npos);
  }
}

// One row: a constructor string and the six components parse_url_pattern must produce from it.
// Username and password are absent from the row because every case expects "*" for both.
struct ComponentCase {
  std::string text;
  std::string protocol, hostname, port, pathname, search, hash;
};

// Scheme and host are lower-cased while the path keeps its case. A port equal to the scheme's
// default becomes empty, and leading zeros are dropped, so "08443" gives "8443". Components after
// the last one written become "*". Components skipped before a later one take their empty form;
// for pathname that is "/" under "https" or "*" but "" under "custom".
TEST(UrlPattern, ConstructorStringsGiveNormalisedComponents) {
  const ComponentCase cases[] = {
      {"https://www.velmora.example/*", "https", "www.velmora.example", "", "/*", "*", "*"},
      {"https://localhost:8443/*", "https", "localhost", "8443", "/*", "*", "*"},
      {"HTTPS://WWW.Velmora.Example/Game/*", "https", "www.velmora.example", "", "/Game/*", "*",
       "*"},
      // The scheme's default port is the same as no port.
      {"https://host:443/*", "https", "host", "", "/*", "*", "*"},
      {"http://host:80/x", "http", "host", "", "/x", "*", "*"},
      {"https://host:08443/", "https", "host", "8443", "/", "*", "*"},
      {"https://host:*/*", "https", "host", "*", "/*", "*", "*"},
      {"https://*.velmora.example/*", "https", "*.velmora.example", "", "/*", "*", "*"},
      {"*://host/*", "*", "host", "", "/*", "*", "*"},
      // Components after the last one written match anything ...
      {"https://host", "https", "host", "", "*", "*", "*"},
      // ... those skipped before a later one only their empty form.
      {"https://host?q=1", "https", "host", "", "/", "q=1", "*"},
      {"https://host/#top", "https", "host", "", "/", "", "top"},
      {"https://host/a?*#*", "https", "host", "", "/a", "*", "*"},
      {"custom://host?q", "custom", "host", "", "", "q", "*"},
      {"*://host?q", "*", "host", "", "/", "q", "*"},
  };
  for (const auto& c : cases) {
    auto pattern = hostkit::parse_url_pattern(c.text);
    // The failure message carries error_text, so a row that fails to parse shows its reason.
    ASSERT_TRUE(pattern) << c.text << ": " << hostkit::error_text(pattern.error());
    // text() gives back the string as written, not its normalised components.
    EXPECT_EQ(pattern->text(), c.text);
    EXPECT_EQ(pattern->protocol(), c.protocol) << c.text;
    EXPECT_EQ(pattern->username(), "*") << c.text;
    EXPECT_EQ(pattern->password(), "*") << c.text;
    EXPECT_EQ(pattern->hostname(), c.hostname) << c.text;
    EXPECT_EQ(pattern->port(), c.port) << c.text;
    EXPECT_EQ(pattern->pathname(), c.pathname) << c.text;
    EXPECT_EQ(pattern->search(), c.search) << c.text;
    EXPECT_EQ(pattern->hash(), c.hash) << c.text;
  }
}

// Every text here must fail, with a message containing "invalid URL pattern". The rejected texts
// include groups, named parts, modifiers, escapes, a doubled star, and a second "?" or "#" inside
// a component. Also rejected are relative, non-hierarchical and credential forms, bracketed hosts,
// schemes not starting with a letter, ports above 65535 or not numeric, spaces, raw non-ASCII
// bytes and malformed percent escapes.
TEST(UrlPattern, SyntaxOutsideTheSubsetDoesNotCompile) {
  const std::string texts[] = {
      // groups, named parts, modifiers and escapes
      "https://host/:id",
      "https://host/(.*)",
      "https://host/{a}?",
      "https://host/*?",
      "https://host/*+",
      "https://host/**",
      "https://host/a+",
      "https://host/a\\*",
      "https://*?x",
      "http{s}?://host/*",
      "https://{:sub.}?host/*",
      "https://host/?a?b",
      "https://host/*#a?b",
      "https://host/#a#b",
      // forms the tables never use
      "/relative/*",
      "host/*",
      "https:host/*",
      "mailto:*",
      "https://user@host/*",
      "https://user:pw@host/*",
      "https://[::1]/*",
      "://host/*",
      "1http://host/*",
      "ht+tp://host/*",
      // malformed parts
      "https:///path",
      "https://host:99999/*",
      "https://host:8x/*",
      "https://host:abc/*",
      "https://host:-1/*",
      "https://ho st/*",
      "https://host/a b",
      "https://host/\xc3\xa9",
      "https://host/%zz",
      "https://host/%4",
  };
  for (const auto& text : texts) {
    auto pattern = hostkit::parse_url_pattern(text);
    // googletest evaluates a streamed message only when the assertion fails. So
    // pattern->pathname() runs only when parsing wrongly succeeded and the pattern holds a value.
    ASSERT_FALSE(pattern) << text << " compiled to pathname " << pattern->pathname();
    EXPECT_NE(hostkit::error_text(pattern.error()).find("invalid URL pattern"), std::string::npos);
  }
}

struct MatchCase {
  std::string pattern;
  std::string url;
  bool matches;
};

TEST(UrlPattern, MatchesParsedAndNormalisedUrls) {
  const MatchCase cases[] = {
      {"https://www.velmora.example/*", "https://www.velmora.example/", true},
      {"https://www.velmora.example/*", "https://www.velmora.example", true},
      {"https://www.velmora.example/*", "https://www.velmora.example/qvrn/a.php?x=1#f", true},
      {"https://www.velmora.example/*", "https://WWW.VELMORA.EXAMPLE/Game", true},
      {"https://www.velmora.example/*", "https://www.velmora.example:443/a", true},
      {"https://www.velmora.example/*", "https://user:pw@www.velmora.example/", true},
      {"https://www.velmora.example/*", "https://www.velmora.example:8443/", false},
      {"https://www.velmora.example/*", "http://www.velmora.example/", false},
      {"https://www.velmora.example/*", "wss://www.velmora.example/", false},
      {"https://www.velmora.example/*", "https://cdn.velmora.example/", false},
      {"https://www.velmora.example/*", "https://velmora.example/", false},
      {"https://www.velmora.example/*", "https://www.velmora.example.evil.test/", false},
      {"https://www.velmora.example/*", "https://evil.test/www.velmora.example/", false},
      {"https://www.velmora.example/*", "https://evil.test/?https://www.velmora.example/", false},
      {"https://localhost:8443/*", "https://localhost:8443/game", true},
      {"https://localhost:8443/*", "https://localhost:8443", true},
      {"https://localhost:8443/*", "https://localhost/", false},
      {"https://localhost:8443/*", "https://localhost:8444/", false},
      {"https://localhost:8443/*", "http://localhost:8443/", false},
      {"https://host/game/*", "https://host/game/", true},
      {"https://host/game/*", "https://host/game", false},
      {"https://host/game/*", "https://host/gamex/", false},
      {"https://host", "https://host/anything?q#h", true},
      {"https://host", "https://host:8443/", false},
      {"https://host/?q=1", "https://host/?q=1", true},
      {"https://host/?q=1", "https://host/?q=2", false},
      {"https://host/?q=1", "https://host/", false},
      {"https://host/#top", "https://host/#top", true},
      {"https://host/#top", "https://host/?a#top", false},
      {"https://host/#top", "https://host/", false},
      {"https://*.velmora.example/*", "https://cdn.velmora.example/", true},
      {"https://*.velmora.example/*", "https://a.b.velmora.example/", true},
      {"https://*.velmora.example/*", "https://velmora.example/", false},
      {"https://host:*/*", "https://host:1/", true},
      {"https://host:*/*", "https://host/", true},
      {"*://host/*", "http://host/", true},
      {"*://host/*", "http://host:8080/", false},
  };
  for (const auto& c : cases) {
    auto pattern = hostkit::parse_url_pattern(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    // The URL side must parse too. Otherwise the row tests parse_url rather than matching.
    auto url = hostkit::parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(hostkit::url_pattern_matches(*pattern, *url), c.matches)
        << "pattern " << c.pattern << ", URL " << c.url;
  }
}

}  // namespace
