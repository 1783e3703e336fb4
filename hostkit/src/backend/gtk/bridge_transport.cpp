// The command bridge's transports in the gtk backend. Both only move a call's bytes up to the
// core (seam/events.hpp), which decodes them and applies the access rule, and carry the
// answer back to the calling page. Answers given on the loop thread, as nearly all are, go
// back at once; only those given on another thread take a trip through the loop.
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
// the top frame, posts to it with the document's address as that world reads it. The answer
// is the engine's reply to that one message, so it reaches the document that posted it or,
// once that document has gone, nothing. The relay is started in a document only when its
// page asks, on its first posted call: a script world costs the web process collector runs in
// every document that has one, and most pages fetch.
#include "bridge_transport.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge_scripts.hpp"
#include "seam/backend.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "web_engine.hpp"

namespace hostkit::gtk {
namespace {

// The isolated script world of the relay and the message handler that lives in it alone.
constexpr char RELAY_WORLD[] = "hostkit-bridge";
constexpr char RELAY_HANDLER[] = "hostkitPostedCall";
// In the page's world, where any frame may post to it: a message asks for the relay in the
// top frame's document and says nothing else.
constexpr char RELAY_WANTED_HANDLER[] = "hostkitRelayWanted";
// Marks a web view with the id of the window that holds it.
constexpr char VIEW_WINDOW_KEY[] = "hostkit-window-id";

// A call dropped for its invoke key gets no answer, but its request must end: with a status
// that the page's transport takes as no answer, and no body.
constexpr guint DROPPED_STATUS = 403;
constexpr guint ANSWERED_STATUS = 200;
constexpr guint REFUSED_STATUS = 400;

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
class PendingRequest : public std::enable_shared_from_this<PendingRequest> {
 public:
  PendingRequest(WebKitURISchemeRequest* request, std::optional<std::string> origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), origin_(std::move(origin)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ~PendingRequest() {
    backend::on_loop_now_or_posted(
        [request = request_, answered = answered_, origin = std::move(origin_)] {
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
    backend::on_loop_now_or_posted(
        [self = shared_from_this(), status = answer ? ANSWERED_STATUS : REFUSED_STATUS,
         body = answer_json(answer)] { finish(self->request_, status, body, self->origin_); });
  }

 private:
  WebKitURISchemeRequest* request_;
  std::optional<std::string> origin_;
  bool answered_ = false;
};

// Each header as the request has it: a name that comes twice is kept twice, for the core to
// refuse where it matters.
std::multimap<std::string, std::string, std::less<>> lower_case_headers(
    SoupMessageHeaders* headers) {
  std::multimap<std::string, std::string, std::less<>> all;
  if (!headers) return all;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        std::string key(name);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        static_cast<std::multimap<std::string, std::string, std::less<>>*>(data)->emplace(
            std::move(key), value);
      },
      &all);
  return all;
}

// The request's body, read to its end at once: the engine's stream reads the request's form
// data, which it holds in memory. Reading stops past the largest call, which the core then
// refuses.
std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  // One buffer for every call, so that nothing is zero-filled first.
  static std::array<std::uint8_t, 64 * 1024> chunk;
  bool failed = false;
  while (body.size() <= backend::MAX_CALL_BYTES) {
    gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    body.insert(body.end(), chunk.begin(), chunk.begin() + got);
  }
  g_object_unref(stream);
  if (failed) return std::nullopt;
  return body;
}

// The path of the request's address as it was sent, escapes and all, up to any query or
// fragment. The page's transport calls ipc://localhost/<command>; any other authority (a
// port, user information, another host) names no window.
std::optional<std::string> encoded_path(WebKitURISchemeRequest* request) {
  static const std::string authority = fmt::format("{}://localhost", BRIDGE_SCHEME);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(authority)) return std::nullopt;
  std::string_view rest = uri.substr(authority.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return std::nullopt;
  }
  return std::string(rest.substr(0, rest.find_first_of("?#")));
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
                         .body = *std::move(body)};
  auto pending = std::make_shared<PendingRequest>(request, std::move(origin));
  bool taken = backend::events::http_call(
      id, std::move(call), [pending](const CommandAnswer& answer) { pending->answer(answer); });
  if (!taken) pending->refuse_unknown_caller();
}

// ----- posted calls --------------------------------------------------------------------------

// Reply values are made in a context of the backend's own; the engine copies them to the page.
JSCContext* reply_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

// The engine's reply to one posted message until the core answers it. A call the core drops
// is let go unanswered, and the engine then replies with nothing, which settles nothing.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  explicit PendingReply(WebKitScriptMessageReply* reply)
      : reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    backend::on_loop_now_or_posted([reply = reply_] { webkit_script_message_reply_unref(reply); });
  }

  // Safe from any thread; called at most once.
  void answer(std::string text) {
    backend::on_loop_now_or_posted([self = shared_from_this(), text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(reply_context(), text.c_str());
      webkit_script_message_reply_return_value(self->reply_, value);
      g_object_unref(value);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
};

std::optional<std::string> text_at(JSCValue* array, guint index) {
  JSCValue* value = jsc_value_object_get_property_at_index(array, index);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* copy = jsc_value_to_string(value);
    text = copy;
    g_free(copy);
  }
  g_object_unref(value);
  return text;
}

gboolean on_posted_call(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer data) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  backend::WindowId id = GPOINTER_TO_SIZE(data);
  // Only the relay posts here, and always the two texts [head, payload].
  if (!jsc_value_is_array(message)) return TRUE;
  auto head = text_at(message, 0);
  auto payload = text_at(message, 1);
  if (!head || !payload) return TRUE;
  auto pending = std::make_shared<PendingReply>(reply);
  // A view that no window holds any more gets no answer.
  (void)backend::events::posted_call(
      id, backend::PostedCall{.head = *std::move(head), .payload = *std::move(payload)},
      [pending](std::string answer) { pending->answer(std::move(answer)); });
  return TRUE;
}

// The starts of the relay in one view: one at a time, and at most one more asked for
// meanwhile, however often the view's frames ask.
struct RelayStarts {
  bool running = false;
  bool asked_again = false;
};
constexpr char RELAY_STARTS_KEY[] = "hostkit-relay-starts";

void start_relay(WebKitWebView* view, RelayStarts& starts);

void on_relay_started(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value) g_object_unref(value);
  auto* starts = static_cast<RelayStarts*>(g_object_get_data(view, RELAY_STARTS_KEY));
  if (!starts) return;  // the view is going
  starts->running = false;
  if (std::exchange(starts->asked_again, false)) start_relay(WEBKIT_WEB_VIEW(view), *starts);
}

// Starts the relay in the document of the view's top frame. The relay starts once in a
// document however often it is started, so a start that meets a newer document does no harm;
// one asked for while another runs follows it, for a document that came meanwhile.
void start_relay(WebKitWebView* view, RelayStarts& starts) {
  starts.running = true;
  std::string_view relay = bridge_relay_script();
  webkit_web_view_evaluate_javascript(view, relay.data(), static_cast<gssize>(relay.size()),
                                      RELAY_WORLD, nullptr, nullptr, on_relay_started, nullptr);
}

void on_relay_wanted(WebKitUserContentManager*, gpointer, gpointer view) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto& starts = *static_cast<RelayStarts*>(g_object_get_data(G_OBJECT(view), RELAY_STARTS_KEY));
  if (starts.running) {
    starts.asked_again = true;
  } else {
    start_relay(WEBKIT_WEB_VIEW(view), starts);
  }
}

}  // namespace

void serve_bridge_calls() { register_scheme(BRIDGE_SCHEME, on_bridge_request); }

void attach_bridge_transports(WindowRecord& record) {
  g_object_set_data(G_OBJECT(record.view), VIEW_WINDOW_KEY, GSIZE_TO_POINTER(record.id));
  g_object_set_data_full(G_OBJECT(record.view), RELAY_STARTS_KEY, new RelayStarts,
                         [](gpointer starts) { delete static_cast<RelayStarts*>(starts); });

  g_signal_connect_object(record.content,
                          fmt::format("script-message-received::{}", RELAY_WANTED_HANDLER).c_str(),
                          G_CALLBACK(on_relay_wanted), record.view, static_cast<GConnectFlags>(0));
  webkit_user_content_manager_register_script_message_handler(record.content, RELAY_WANTED_HANDLER);
  g_signal_connect(record.content,
                   fmt::format("script-message-with-reply-received::{}", RELAY_HANDLER).c_str(),
                   G_CALLBACK(on_posted_call), GSIZE_TO_POINTER(record.id));
  webkit_user_content_manager_register_script_message_handler_with_reply(
      record.content, RELAY_HANDLER, RELAY_WORLD);
}

}  // namespace hostkit::gtk

namespace hostkit::backend {

std::string transport_script() { return std::string(gtk::bridge_page_script()); }

}  // namespace hostkit::backend
