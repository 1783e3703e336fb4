// Parsed absolute URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hostkit/error.hpp"

namespace hostkit {

// An absolute URL, kept in normal form: scheme and host lower case, default port removed.
// Components stay percent-encoded as they were written.
class Url {
 public:
  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& userinfo() const { return userinfo_; }
  const std::string& host() const { return host_; }
  // The port when it was written and is not the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend Result<Url> parse_url(std::string_view text);

  std::string text_, scheme_, userinfo_, host_, path_;
  std::optional<std::uint16_t> port_;
  std::optional<std::string> query_, fragment_;
};

// Parses an absolute URL; a relative reference or malformed text is an error.
Result<Url> parse_url(std::string_view text);

// The raw query without its "?" as written (not percent-decoded), or nothing.
std::optional<std::string> url_query(const Url& url);

// The default port of a scheme, or nothing when it has none.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace hostkit
