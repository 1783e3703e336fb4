// The built-in pages at hostkit://localhost/, answered from the application's assets.
#include <array>
#include <string_view>
#include <utility>

#include "web_engine.hpp"

namespace hostkit::gtk {
namespace {

// Browsers refuse module scripts and style sheets of the wrong type, so every kind of asset
// the pages use is named here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> MEDIA_TYPES{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".json", "application/json"},
}};

// The first suffix that matches wins. A path with none of these endings, such as "/data.bin" or
// "/docs/", is served as application/octet-stream.
std::string_view media_type_of(std::string_view path) {
  for (auto [extension, type] : MEDIA_TYPES) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

// The caller keeps its own reference to body and releases it afterwards. The stream is given the
// body's byte size as its length.
void answer(WebKitURISchemeRequest* request, GBytes* body, guint status,
            std::string_view media_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // A string_view need not end in a nul, so the temporary std::string supplies one. It lives until
  // the call returns.
  webkit_uri_scheme_response_set_content_type(response, std::string(media_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void answer_not_found(WebKitURISchemeRequest* request) {
  static constexpr std::string_view TEXT = "not found";
  // The text is static, so the bytes point at it without a copy.
  GBytes* body = g_bytes_new_static(TEXT.data(), TEXT.size());
  answer(request, body, 404, "text/plain");
  g_bytes_unref(body);
}

}  // namespace

void serve_built_in_pages(std::shared_ptr<const Assets> assets) {
  register_scheme(LOCAL_SCHEME, [assets](WebKitURISchemeRequest* request) {
    // The host must be exactly "localhost". An unparsable URI gives an empty path, and local stays
    // false, so the request still gets a 404.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    bool local = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
    std::string path = uri ? g_uri_get_path(uri) : "";
    if (uri) g_uri_unref(uri);
    if (path.empty() || path == "/") path = "/index.html";
    // Missing assets are answered with not found, just like an unknown path.
    auto content = local && assets ? assets->get(path) : std::nullopt;
    if (!content) return answer_not_found(request);
    // The content is copied into the bytes, so the body does not depend on it after the lambda
    // returns.
    GBytes* body = g_bytes_new(content->data(), content->size());
    answer(request, body, 200, media_type_of(path));
    g_bytes_unref(body);
  });
}

}  // namespace hostkit::gtk
