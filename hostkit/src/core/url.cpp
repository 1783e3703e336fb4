// Absolute URLs, split the way a browser's URL parser serialises them: scheme and host
// lower-cased, the default port dropped, path, query and fragment kept byte for byte.
// (GLib's GUri normalises percent escapes such as "%31" to "1", which would change what a
// page's query says, so the components are taken from the text itself.)
#include "hostkit/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace hostkit {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), to_lower);
  return out;
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Code points that may not stand in a host name.
bool forbidden_in_host(char c) {
  // Any byte up to 0x20 (controls and space), DEL and the listed punctuation make a host invalid.
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f ||
         std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// Removes leading and trailing C0 controls and blanks, and every tab and line break.
std::string trimmed(std::string_view text) {
  auto is_c0_or_blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_blank(text.back())) text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Works on the trimmed text but quotes the untrimmed input in errors. The scheme is everything
// before the first ':' and must start with a letter. For special schemes, backslashes before any
// '?' or '#' become slashes. Then the authority, fragment, query and path are cut out in that
// order and joined again into text_.
Result<Url> parse_url(std::string_view input) {
  std::string text = trimmed(input);
  auto invalid = [&](std::string_view why) {
    return platform_error(fmt::format("invalid URL \"{}\": {}", input, why));
  };

  std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0]) ||
      !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
      })) {
    return invalid("no scheme");
  }

  Url url;
  url.scheme_ = lower(std::string_view(text).substr(0, colon));
  std::string after_scheme = text.substr(colon + 1);
  if (is_special(url.scheme_)) {
    // Browsers read "\" as "/" in these schemes up to the query, so that
    // "https://a.example\@b.example/" is a page of a.example.
    auto end = after_scheme.begin() + static_cast<std::ptrdiff_t>(std::min(
                                          after_scheme.find_first_of("?#"), after_scheme.size()));
    std::replace(after_scheme.begin(), end, '\\', '/');
  }
  std::string_view rest = after_scheme;

  bool has_authority = rest.starts_with("//");
  // A special scheme without "//", as in "http:example.com", is refused; other schemes, as in
  // "mailto:x", have no authority and keep all the rest as the path.
  if (is_special(url.scheme_) && !has_authority) return invalid("missing host");
  if (has_authority) {
    rest.remove_prefix(2);
    std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.userinfo_ = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
      auto close = authority.find(']');
      if (close == std::string_view::npos) return invalid("unclosed IPv6 address");
      host = authority.substr(1, close - 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty() && !after.starts_with(':')) return invalid("bad IPv6 address");
      if (!after.empty()) port = after.substr(1);
      if (host.empty() ||
          host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
        return invalid("bad IPv6 address");
      }
    } else {
      // The last ':' starts the port; a trailing colon leaves an empty port, which is skipped
      // below.
      if (auto port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
        host = authority.substr(0, port_colon);
        port = authority.substr(port_colon + 1);
      }
      if (std::ranges::any_of(host, forbidden_in_host)) return invalid("forbidden host character");
    }
    if (host.empty() && url.scheme_ != "file") return invalid("empty host");
    url.host_ = lower(host);
    if (!port.empty()) {
      unsigned value = 0;
      auto [end_of_port, error] = std::from_chars(port.data(), port.data() + port.size(), value);
      if (error != std::errc() || end_of_port != port.data() + port.size() || value > 65535) {
        return invalid("bad port");
      }
      if (value != default_port(url.scheme_)) url.port_ = static_cast<std::uint16_t>(value);
    }
  }

  // The fragment is cut first, so a '?' after '#' stays in it: "a?b#c?d" gives query "b" and
  // fragment "c?d".
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path_ = std::string(rest);
  if (has_authority && url.path_.empty() && is_special(url.scheme_)) url.path_ = "/";

  std::string normal = url.scheme_ + ":";
  if (has_authority) {
    normal += "//";
    if (!url.userinfo_.empty()) normal += url.userinfo_ + "@";
    // Only a bracketed host can contain ':', so such a host is put back inside brackets.
    normal += url.host_.find(':') != std::string::npos ? "[" + url.host_ + "]" : url.host_;
    if (url.port_) normal += fmt::format(":{}", *url.port_);
  }
  normal += url.path_;
  if (url.query_) normal += "?" + *url.query_;
  if (url.fragment_) normal += "#" + *url.fragment_;
  url.text_ = std::move(normal);
  return url;
}

std::optional<std::string> url_query(const Url& url) { return url.query(); }

}  // namespace hostkit
