// The bare engine that the end-to-end benchmark (bench/e2e) holds the client against: one
// GTK window with one WebKitGTK web view on the default engine context, nothing else. Its
// bridge is the engine's own round trip at its cheapest: a fetch to the "bench" scheme is
// answered at once, and a posted message to the "bench" handler is answered with one script
// evaluation.
//
//   bench_baseline START-ADDRESS CERTIFICATE.pem [--maximized]
//
// The certificate is trusted for the start address's host, as the client's test builds
// trust theirs.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What every bridge call answers: a version text, as the client's plugin:app|version does.
constexpr char ANSWER[] = "\"1.2.5\"";

void answer_request(WebKitURISchemeRequest* request, gpointer) {
  GBytes* bytes = g_bytes_new_static(ANSWER, std::strlen(ANSWER));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(std::strlen(ANSWER)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, "application/json", nullptr);
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  if (const char* origin = asked ? soup_message_headers_get_one(asked, "Origin") : nullptr) {
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", origin);
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void answer_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  JSCValue* id = jsc_value_object_get_property(message, "id");
  std::string script =
      "benchAnswer(" + std::to_string(jsc_value_to_int32(id)) + ", " + ANSWER + ")";
  g_object_unref(id);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool trust_certificate(WebKitWebContext* context, const char* pem_path, const char* address) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem_path, &error);
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (!certificate || !uri) {
    std::fprintf(stderr, "bench_baseline: %s\n",
                 error ? error->message : "the start address does not parse");
    if (error) g_error_free(error);
    if (certificate) g_object_unref(certificate);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
  g_uri_unref(uri);
  g_object_unref(certificate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--maximized") != 0)) {
    std::fputs("usage: bench_baseline START-ADDRESS CERTIFICATE.pem [--maximized]\n", stderr);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (!trust_certificate(context, argv[2], argv[1])) return 1;
  webkit_web_context_register_uri_scheme(context, "bench", answer_request, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "bench");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 430);
  if (argc == 4) gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  WebKitUserContentManager* content =
      webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(answer_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
