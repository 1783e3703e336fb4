// parse_url over arbitrary text: what it accepts is in normal form, and its normal form
// parses back to the same URL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "hostkit/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any bytes are taken as text. A refused input only has to carry an error whose text is not
  // empty.
  auto url = hostkit::parse_url(fuzz::as_text(data, size));
  if (!url) {
    fuzz::require(!hostkit::error_text(url.error()).empty(), "a refusal says why");
    return 0;
  }
  fuzz::require(!url->scheme().empty() && !fuzz::has_upper_ascii(url->scheme()),
                "the scheme is non-empty and lower case");
  fuzz::require(!fuzz::has_upper_ascii(url->host()), "the host is lower case");
  // The normal form's text must begin with the scheme the URL reports, followed by its colon.
  fuzz::require(url->text().starts_with(url->scheme() + ":"), "the text begins with the scheme");
  if (url->port()) {
    // A port equal to the scheme's default counts as a failure, so a port that is kept always
    // differs from that default.
    fuzz::require(url->port() != hostkit::default_port(url->scheme()),
                  "a default port is never kept");
  }
  fuzz::require(hostkit::url_query(*url) == url->query(), "url_query gives the raw query");

  // Parsing the normal form again must succeed and compare equal, so a second normalisation
  // changes nothing.
  auto again = hostkit::parse_url(url->text());
  fuzz::require(again.has_value(), "the normal form parses");
  fuzz::require(*again == *url, "the normal form parses to the same URL");
  return 0;
}
