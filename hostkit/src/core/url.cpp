#include "hostkit/url.hpp"

#include <glib.h>

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <memory>

namespace hostkit {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string or_empty(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

Result<Url> parse_url(std::string_view text) {
  GError* error = nullptr;
  std::string owned(text);
  std::unique_ptr<GUri, UriDeleter> uri(
      g_uri_parse(owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED), &error));
  if (!uri) {
    std::string message = error != nullptr ? error->message : "invalid URL";
    g_clear_error(&error);
    return platform_error(fmt::format("invalid URL \"{}\": {}", text, message));
  }

  Url url;
  url.scheme_ = lower(g_uri_get_scheme(uri.get()));
  url.userinfo_ = or_empty(g_uri_get_userinfo(uri.get()));
  const char* host = g_uri_get_host(uri.get());
  bool has_authority = host != nullptr;
  url.host_ = lower(or_empty(host));
  int port = g_uri_get_port(uri.get());
  if (port >= 0 && port != default_port(url.scheme_)) url.port_ = static_cast<std::uint16_t>(port);
  url.path_ = or_empty(g_uri_get_path(uri.get()));
  if (has_authority && url.path_.empty() && default_port(url.scheme_)) url.path_ = "/";
  if (const char* query = g_uri_get_query(uri.get())) url.query_ = query;
  if (const char* fragment = g_uri_get_fragment(uri.get())) url.fragment_ = fragment;

  std::string normal = url.scheme_ + ":";
  if (has_authority) {
    normal += "//";
    if (!url.userinfo_.empty()) normal += url.userinfo_ + "@";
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
