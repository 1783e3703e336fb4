// URL patterns: the constructor-string form of the URL Pattern standard, for the part of
// its syntax the access tables use (literal text and "*" wildcards).
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <optional>

#include "core/access/wildcard.hpp"
#include "hostkit/access.hpp"

namespace hostkit {
namespace {

constexpr std::string_view WILDCARD = "*";
// Schemes whose URLs always have a path starting with "/".
constexpr std::string_view SPECIAL_SCHEMES[] = {"ftp", "file", "http", "https", "ws", "wss"};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool is_protocol_character(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '-' || c == '.';
}

bool is_hostname_character(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
}

// Characters a path, query or fragment holds as they are. The pattern syntax claims
// ":", "(", ")", "{", "}", "+", "?" and "\"; anything that would need percent-encoding is
// left out too, so a literal never differs from its encoded form.
bool is_path_character(char c) {
  constexpr std::string_view others = "-._~!$&',;=@/%";
  return is_ascii_alpha(c) || is_ascii_digit(c) || others.find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// What is wrong with one component's pattern text, or nothing: it may hold literal
// characters the component accepts and "*" wildcards that carry no modifier.
std::optional<std::string> component_fault(std::string_view component, std::string_view name,
                                           bool (*is_literal)(char)) {
  for (std::size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    if (c == '*') {
      if (i + 1 < component.size() &&
          std::string_view("*?+").find(component[i + 1]) != std::string_view::npos) {
        return fmt::format("the modifier \"{}\" in the {} is not supported", component[i + 1],
                           name);
      }
      continue;
    }
    if (!is_literal(c)) return fmt::format("\"{}\" in the {} is not supported", c, name);
    if (c == '%' && (i + 2 >= component.size() || !is_hex_digit(component[i + 1]) ||
                     !is_hex_digit(component[i + 2]))) {
      return fmt::format("a \"%\" without two hex digits in the {}", name);
    }
  }
  return std::nullopt;
}

// The port in its normal form: no leading zeros, and empty for the protocol's default.
std::optional<std::string> normal_port(std::string_view port, std::string_view protocol) {
  if (port.empty() || port == WILDCARD) return std::string(port);
  unsigned value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::nullopt;
  }
  if (protocol.find('*') == std::string_view::npos && default_port(protocol) == value) return "";
  return std::to_string(value);
}

std::string_view userinfo_part(const Url& url, bool password) {
  std::string_view userinfo = url.userinfo();
  auto colon = userinfo.find(':');
  if (colon == std::string_view::npos) return password ? std::string_view() : userinfo;
  return password ? userinfo.substr(colon + 1) : userinfo.substr(0, colon);
}

}  // namespace

Result<UrlPattern> parse_url_pattern(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return platform_error(fmt::format("invalid URL pattern \"{}\": {}", text, why));
  };
  // A "?" straight after "*" is that wildcard's modifier, never the start of the query.
  if (text.find("*?") != std::string_view::npos) {
    return fail("the modifier \"?\" after \"*\" is not supported");
  }

  auto protocol_end = text.find(':');
  if (protocol_end == std::string_view::npos) return fail("a relative pattern needs a base URL");
  if (text.substr(protocol_end + 1, 2) != "//") {
    return fail("only patterns of the form \"scheme://host/...\" are supported");
  }
  std::string_view protocol = text.substr(0, protocol_end);
  std::string_view rest = text.substr(protocol_end + 3);

  auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return fail("user names and passwords are not supported");
  }
  auto port_start = authority.find(':');
  std::string_view hostname = authority.substr(0, port_start);
  std::optional<std::string_view> port;
  if (port_start != std::string_view::npos) port = authority.substr(port_start + 1);

  // Components after the last one written match anything; a component skipped before a
  // later one matches only its empty (or, for a path, root) form.
  std::optional<std::string_view> pathname, search, hash;
  if (auto hash_start = rest.find('#'); hash_start != std::string_view::npos) {
    hash = rest.substr(hash_start + 1);
    rest = rest.substr(0, hash_start);
  }
  if (auto search_start = rest.find('?'); search_start != std::string_view::npos) {
    search = rest.substr(search_start + 1);
    rest = rest.substr(0, search_start);
  }
  if (!rest.empty()) pathname = rest;

  if (protocol.empty()) return fail("the protocol is empty");
  if (auto fault = component_fault(protocol, "protocol", is_protocol_character)) {
    return fail(*fault);
  }
  if (protocol.front() != '*' && !is_ascii_alpha(protocol.front())) {
    return fail("the protocol must begin with a letter");
  }
  if (hostname.empty()) return fail("the hostname is empty");
  if (auto fault = component_fault(hostname, "hostname", is_hostname_character)) {
    return fail(*fault);
  }
  for (auto [part, name] : {std::pair{pathname, "pathname"}, {search, "search"}, {hash, "hash"}}) {
    if (!part) continue;
    if (auto fault = component_fault(*part, name, is_path_character)) return fail(*fault);
  }

  std::string protocol_text = lower(protocol);
  // A pattern that names a host and no port means the default port only.
  auto port_text = normal_port(port.value_or(""), protocol_text);
  if (!port_text) return fail(fmt::format("the port \"{}\" is not supported", *port));
  bool later_written = search || hash;
  bool special = std::ranges::any_of(SPECIAL_SCHEMES, [&](std::string_view scheme) {
    return core::wildcard_matches(protocol_text, scheme);
  });

  UrlPattern pattern;
  pattern.text_ = std::string(text);
  pattern.protocol_ = WildcardText(std::move(protocol_text));
  pattern.username_ = WildcardText(std::string(WILDCARD));
  pattern.password_ = WildcardText(std::string(WILDCARD));
  pattern.hostname_ = WildcardText(lower(hostname));
  pattern.port_ = WildcardText(*std::move(port_text));
  pattern.pathname_ = WildcardText(std::string(pathname        ? *pathname
                                               : later_written ? (special ? "/" : "")
                                                               : WILDCARD));
  pattern.search_ = WildcardText(std::string(search ? *search : hash ? "" : WILDCARD));
  pattern.hash_ = WildcardText(std::string(hash ? *hash : WILDCARD));
  return pattern;
}

bool url_pattern_matches(const UrlPattern& pattern, const Url& url) {
  // The port as the pattern keeps it: its digits, or empty for none. No allocation: this
  // runs for every bridge call a remote page makes.
  char digits[8];
  std::string_view port;
  if (url.port()) {
    auto written = std::to_chars(std::begin(digits), std::end(digits), *url.port());
    port = std::string_view(digits, written.ptr);
  }
  const auto& query = url.query();
  const auto& fragment = url.fragment();
  return pattern.hostname_.matches(url.host()) && pattern.protocol_.matches(url.scheme()) &&
         pattern.username_.matches(userinfo_part(url, false)) &&
         pattern.password_.matches(userinfo_part(url, true)) && pattern.port_.matches(port) &&
         pattern.pathname_.matches(url.path()) &&
         pattern.search_.matches(query ? std::string_view(*query) : std::string_view()) &&
         pattern.hash_.matches(fragment ? std::string_view(*fragment) : std::string_view());
}

}  // namespace hostkit
