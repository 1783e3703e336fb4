// The command bridge's transports in the gtk backend. Both only move a call's bytes up to the
// core (seam/events.hpp), which decodes them and applies the access rule, and carry the
// answer back to the calling page.
//
// HTTP-style calls arrive as requests of the ipc scheme from the page's transport
// (bridge_page.js). Their Origin header, which the engine sets and no page can, is all the
// access rule learns of the caller, so a frame calls with its own origin. Every answer names
// that origin in Access-Control-Allow-Origin: without it the engine hides the answer from the
// page, which would then send the call again as a posted message. A call dropped for its
// invoke key still ends its request, with status 403 and no body, which settles nothing.
//
// Posted calls are for pages that may not fetch from the ipc scheme. WebKitGTK's message
// handlers tell nothing of the sender and are visible to every frame, so the handler is
// registered in an isolated script world, where only the relay (bridge_relay.js), a script of
// the top frame, posts to it with the document's address as that world reads it. Answers run
// in the page's world, guarded by the document token of the call, so that an answer that
// comes after the page has navigated settles nothing in the next page.
#include "bridge_transport.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge_scripts.hpp"
#include "compat.hpp"
#include "seam/backend.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "web_engine.hpp"

namespace hostkit::gtk {
namespace {

// The isolated script world of the relay and the message handler that lives in it alone.
constexpr char RELAY_WORLD[] = "hostkit-bridge";
constexpr char RELAY_HANDLER[] = "hostkitPostedCall";
// Marks a web view with the id of the window that holds it.
constexpr char VIEW_WINDOW_KEY[] = "hostkit-window-id";

// A call dropped for its invoke key gets no answer, but its request must end: with a status
// that the page's transport takes as no answer, and no body.
constexpr guint DROPPED_STATUS = 403;
constexpr guint ANSWERED_STATUS = 200;
constexpr guint REFUSED_STATUS = 400;

// The page's transport names its document with 16 random bytes in hex.
constexpr std::size_t DOCUMENT_TOKEN_LENGTH = 32;

std::string answer_json(const CommandAnswer& answer) {
  nlohmann::json value = answer ? *answer : nlohmann::json(answer.error());
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ----- HTTP-style calls ----------------------------------------------------------------------

void finish(WebKitURISchemeRequest* request, guint status, std::string_view body,
            const std::optional<std::string>& origin) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // The engine drops the content type of set_content_type once headers are set, so it goes
  // with them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!body.empty()) soup_message_headers_set_content_type(headers, "application/json", nullptr);
  // The page that asked may read the answer; no other origin may.
  if (origin) soup_message_headers_replace(headers, "Access-Control-Allow-Origin", origin->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_unknown_caller(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no window takes calls");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The request of one call until it is answered. The core answers once, possibly from another
// thread, or drops the call and never answers; the request ends on the loop thread either way.
class PendingRequest {
 public:
  PendingRequest(WebKitURISchemeRequest* request, std::optional<std::string> origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), origin_(std::move(origin)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ~PendingRequest() {
    backend::post_to_loop([request = request_, answered = answered_, origin = origin_] {
      if (!answered) finish(request, DROPPED_STATUS, "", origin);
      g_object_unref(request);
    });
  }

  // Ends the request at once for a view that no window holds. On the loop thread, before
  // anything else answers.
  void refuse_unknown_caller() {
    answered_ = true;
    finish_unknown_caller(request_);
  }

  // Safe from any thread; called at most once.
  void answer(const CommandAnswer& answer) {
    answered_ = true;
    auto* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
    backend::post_to_loop([request, status = answer ? ANSWERED_STATUS : REFUSED_STATUS,
                           body = answer_json(answer), origin = origin_] {
      finish(request, status, body, origin);
      g_object_unref(request);
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  std::optional<std::string> origin_;
  bool answered_ = false;
};

std::map<std::string, std::string, std::less<>> lower_case_headers(SoupMessageHeaders* headers) {
  std::map<std::string, std::string, std::less<>> map;
  if (!headers) return map;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        std::string key(name);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        (*static_cast<std::map<std::string, std::string, std::less<>>*>(data))[key] = value;
      },
      &map);
  return map;
}

// The request's body, read to its end at once: the engine's stream reads the request's form
// data, which it holds in memory. Reading stops past the largest call, which the decoder then
// refuses.
std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  bool failed = false;
  constexpr gsize CHUNK = 64 * 1024;
  while (body.size() <= backend::MAX_CALL_BYTES) {
    std::size_t used = body.size();
    body.resize(used + CHUNK);
    gssize got = g_input_stream_read(stream, body.data() + used, CHUNK, nullptr, nullptr);
    body.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
      failed = got < 0;
      break;
    }
  }
  g_object_unref(stream);
  if (failed) return std::nullopt;
  return body;
}

// The path of the request's address as it was sent, escapes and all.
std::optional<std::string> encoded_path(WebKitURISchemeRequest* request) {
  GUri* uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!uri) return std::nullopt;
  std::optional<std::string> path;
  if (g_strcmp0(g_uri_get_host(uri), "localhost") == 0) path = g_uri_get_path(uri);
  g_uri_unref(uri);
  return path;
}

void on_bridge_request(WebKitURISchemeRequest* request) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto path = encoded_path(request);
  if (!view || !path) return finish_unknown_caller(request);
  backend::WindowId id = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), VIEW_WINDOW_KEY));

  auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  std::optional<std::string> origin;
  if (auto found = headers.find("origin"); found != headers.end()) origin = found->second;
  auto body = read_body(request);
  if (!body) {
    return finish(request, REFUSED_STATUS,
                  answer_json(std::unexpected("the call's body is unreadable")), origin);
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  backend::HttpCall call{.method = method ? method : "",
                         .path = *std::move(path),
                         .headers = std::move(headers),
                         .body = *body};
  auto pending = std::make_shared<PendingRequest>(request, std::move(origin));
  bool taken = backend::events::http_call(
      id, call, [pending](const CommandAnswer& answer) { pending->answer(answer); });
  if (!taken) pending->refuse_unknown_caller();
}

// ----- posted calls --------------------------------------------------------------------------

bool is_document_token(std::string_view token) {
  return token.size() == DOCUMENT_TOKEN_LENGTH &&
         std::all_of(token.begin(), token.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Settles the call in the view's page, unless the page has navigated since it called.
void settle_posted(backend::WindowId id, const std::string& token, const std::string& settle) {
  backend::post_to_loop(
      [id, script = fmt::format("if (window.__HOSTKIT_INTERNALS__?.postedCallDocument === \"{}\") "
                                "{{ {} }}",
                                token, settle)] {
        if (WindowRecord* record = find_record(id))
          compat::evaluate_script(record->view, script.c_str());
      });
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* copy = jsc_value_to_string(value);
    text = copy;
    g_free(copy);
  }
  g_object_unref(value);
  return text;
}

std::optional<std::uint32_t> id_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::uint32_t> id;
  if (jsc_value_is_number(value)) {
    double number = jsc_value_to_double(value);
    if (number >= 0 && number <= UINT32_MAX && number == static_cast<std::uint32_t>(number)) {
      id = static_cast<std::uint32_t>(number);
    }
  }
  g_object_unref(value);
  return id;
}

void on_posted_call(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  backend::WindowId id = GPOINTER_TO_SIZE(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message)) return;
  auto address = string_property(message, "address");
  auto token = string_property(message, "document");
  auto error = id_property(message, "error");
  auto text = string_property(message, "call");
  // Only the relay posts here, and it always sends all four.
  if (!address || !token || !is_document_token(*token) || !error || !text) return;

  backend::PostedCall call{.message = *std::move(text),
                           .document_address = *std::move(address),
                           .error_callback = *error};
  // A view that no window holds any more gets no answer.
  (void)backend::events::posted_call(
      id, call, [id, token = *token](std::string settle) { settle_posted(id, token, settle); });
}

}  // namespace

void serve_bridge_calls() { register_scheme(BRIDGE_SCHEME, on_bridge_request); }

void attach_bridge_transports(WindowRecord& record) {
  g_object_set_data(G_OBJECT(record.view), VIEW_WINDOW_KEY, GSIZE_TO_POINTER(record.id));

  WebKitUserScript* relay = webkit_user_script_new_for_world(
      std::string(bridge_relay_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, RELAY_WORLD, nullptr, nullptr);
  webkit_user_content_manager_add_script(record.content, relay);
  webkit_user_script_unref(relay);
  g_signal_connect(record.content,
                   fmt::format("script-message-received::{}", RELAY_HANDLER).c_str(),
                   G_CALLBACK(on_posted_call), GSIZE_TO_POINTER(record.id));
  webkit_user_content_manager_register_script_message_handler_in_world(record.content,
                                                                       RELAY_HANDLER, RELAY_WORLD);
}

}  // namespace hostkit::gtk

namespace hostkit::backend {

std::string transport_script() { return std::string(gtk::bridge_page_script()); }

}  // namespace hostkit::backend
