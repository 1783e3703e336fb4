/*
 * Checks URL and version parsing: parse_url must give a normal text form, the host, a port only
 * when it is not the scheme's default, and the query exactly as written, and must refuse input
 * that is no absolute URL, while parse_version reads three-part semantic versions with optional
 * pre-release and build parts and writes them back unchanged.
 */
#include <gtest/gtest.h>

#include "hostkit/settings.hpp"
#include "hostkit/url.hpp"

namespace {

TEST(ParseUrl, KeepsTheNormalFormAndTheRawQuery) {
  struct Case {
    const char* text;
    const char* normal;
    const char* host;
    std::optional<std::uint16_t> port;
    std::optional<std::string> query;
  };
  // Scheme and host are lowercased and :443 is dropped for https, while 8443 stays; the query is
  // absent without a "?", empty for "?" with nothing after it, and keeps even invalid escapes such
  // as %zz; the fragment is never part of it.
  const Case cases[] = {
      {"https://www.velmora.example/qvrn/client/login.php",
       "https://www.velmora.example/qvrn/client/login.php",
       "www.velmora.example",
       {},
       {}},
      {"HTTPS://WWW.Velmora.Example:443/a?x=%31&y",
       "https://www.velmora.example/a?x=%31&y",
       "www.velmora.example",
       {},
       "x=%31&y"},
      {"http://localhost:8443", "http://localhost:8443/", "localhost", 8443, {}},
      {"https://h/p?#frag", "https://h/p?#frag", "h", {}, ""},
      {"https://h/?q=%zz#is_client=1", "https://h/?q=%zz#is_client=1", "h", {}, "q=%zz"},
      {"https://[::1]:8443/x", "https://[::1]:8443/x", "::1", 8443, {}},
      // A backslash ends the host and splits the path as "/" does, as in a browser; in the
      // query and the fragment it is kept.
      {"https://evil.example\\@www.velmora.example/",
       "https://evil.example/@www.velmora.example/",
       "evil.example",
       {},
       {}},
      {"https:\\\\h\\a\\b?x\\y#z\\", "https://h/a/b?x\\y#z\\", "h", {}, "x\\y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = hostkit::parse_url(c.text);
    // A failed parse prints the parser's error and, being an ASSERT, ends the whole test, not just
    // this case.
    ASSERT_TRUE(url) << url.error().text;
    EXPECT_EQ(url->text(), c.normal);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(hostkit::url_query(*url), c.query);
  }
}

TEST(ParseUrl, RefusesWhatIsNoAbsoluteUrl) {
  // Refused are: empty, relative, spaceful, with a space or no host, a port above 65535, a scheme
  // starting with a digit and a scheme without slashes.
  for (const char* text : {"", "/qvrn/client/login.php", "no scheme", "https://a b/", "https:///x",
                           "https://h:99999/", "1https://h/", "http:h"}) {
    EXPECT_FALSE(hostkit::parse_url(text)) << text;
  }
}

TEST(ParseVersion, ReadsSemanticVersions) {
  auto version = hostkit::parse_version("1.2.5");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, (hostkit::Version{1, 2, 5, "", ""}));
  auto full = hostkit::parse_version("10.0.1-beta.2+build.7");
  ASSERT_TRUE(full);
  EXPECT_EQ(hostkit::version_text(*full), "10.0.1-beta.2+build.7");
  // Exactly three numeric parts are needed, without leading zeros, and a "-" or "+" must be
  // followed by a part.
  for (const char* bad : {"", "1.2", "1.2.5.0", "01.2.5", "1.x.5", "1.2.5-", "1.2.5+"}) {
    EXPECT_FALSE(hostkit::parse_version(bad)) << bad;
  }
}

}  // namespace
