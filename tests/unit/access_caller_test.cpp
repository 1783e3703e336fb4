// The caller's address of a bridge call and whether it counts as local.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "access_test_support.hpp"
#include "hostkit/access.hpp"

namespace {

using test::url;

// Each case is a header that is absent or does not parse as an absolute URL: an empty value, the
// literal "null" and a bare host with no scheme. The expected text tells the missing header apart
// from the unparsable one.
TEST(CallerAddress, OriginHeaderMissingOrNoUrlFailsWithTheRuleTexts) {
  struct Case {
    std::optional<std::string> header;
    std::string error;
  };
  const Case cases[] = {
      {std::nullopt, "missing Origin header"},
      {"", "Origin header is not a valid URL"},
      {"null", "Origin header is not a valid URL"},
      {"www.velmora.example", "Origin header is not a valid URL"},
  };
  for (const auto& c : cases) {
    auto address = hostkit::caller_address_from_origin_header(c.header);
    // The assert stops a case before error() is read from a result that holds an address. An
    // absent header prints as "(none)".
    ASSERT_FALSE(address) << c.header.value_or("(none)");
    EXPECT_EQ(address.error(), c.error);
  }
}

TEST(CallerAddress, OriginHeaderAndDocumentAddressAreParsedAndNormalised) {
  // Normalisation lowers the host, drops 443 as the default HTTPS port and gives the empty path as
  // "/". The text then ends in "/" and carries no port.
  auto origin = hostkit::caller_address_from_origin_header("https://WWW.Velmora.Example:443");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->text(), "https://www.velmora.example/");

  // A posted message keeps the whole document address, path and query included.
  auto document =
      hostkit::caller_address_from_document("https://www.velmora.example/qvrn/game.php?s=4#map");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->path(), "/qvrn/game.php");
  EXPECT_EQ(document->query(), "s=4");

  // Text with no scheme fails with a message of its own for document addresses, not one of the
  // Origin header messages.
  auto broken = hostkit::caller_address_from_document("not a url");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "document address is not a valid URL");
}

// A caller counts as local only when its scheme equals the local content's scheme and its host
// matches without regard to case. The host must be that host or one of the listed names under
// ".localhost". The port is ignored, so 8080 still counts. A longer host, a bare "asset" and plain
// "localhost" do not count.
TEST(CallerOrigin, LocalOnlyForTheLocalAddressAndCustomProtocolHosts) {
  const hostkit::LocalContent windows_style{url("http://hostkit.localhost/"), {"asset"}};
  const hostkit::LocalContent own_scheme{url("hostkit://localhost/"), {"ipc"}};
  struct Case {
    const hostkit::LocalContent* local;
    std::string address;
    bool is_local;
  };
  const Case cases[] = {
      {&windows_style, "http://hostkit.localhost/index.html", true},
      {&windows_style, "http://hostkit.localhost:8080/", true},
      {&windows_style, "http://HOSTKIT.localhost/", true},
      {&windows_style, "http://asset.localhost/logo.svg", true},
      {&windows_style, "https://hostkit.localhost/", false},
      {&windows_style, "https://asset.localhost/", false},
      {&windows_style, "http://other.localhost/", false},
      {&windows_style, "http://hostkit.localhost.evil.example/", false},
      {&windows_style, "http://asset.evil.example/", false},
      {&windows_style, "http://asset/", false},
      {&windows_style, "http://localhost/", false},
      {&windows_style, "https://www.velmora.example/", false},
      {&own_scheme, "hostkit://localhost/index.html", true},
      {&own_scheme, "hostkit://ipc.localhost/", true},
      {&own_scheme, "hostkit://other.localhost/", false},
      {&own_scheme, "http://localhost/", false},
      {&own_scheme, "ipc://localhost/", false},
  };
  for (const auto& c : cases) {
    hostkit::Url address = url(c.address);
    hostkit::CallerOrigin origin = hostkit::caller_origin(address, *c.local);
    EXPECT_EQ(std::holds_alternative<hostkit::LocalCaller>(origin), c.is_local) << c.address;
    // A remote caller must carry back an address equal to the one it was given.
    if (const auto* remote = std::get_if<hostkit::RemoteCaller>(&origin)) {
      EXPECT_EQ(remote->address, address);
    }
  }
}

}  // namespace
