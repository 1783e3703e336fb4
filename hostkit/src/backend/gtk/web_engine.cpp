/*
 * Keeps a process-wide list of custom URI schemes and one engine context per profile folder, and
 * keeps the two in step: a scheme registered later is added to every context made so far, and a
 * new context gets every scheme registered up to then. Each context has its own website data
 * manager, with data, cache and an SQLite cookie file inside the profile folder, and allows the
 * build's certificate for its host when one is built in. Neither store is ever destroyed, so
 * contexts stay cached for the life of the process.
 */
#include "web_engine.hpp"

#include <fmt/format.h>

#include <deque>
#include <map>

#include "trusted_certificate.hpp"

namespace hostkit::gtk {
namespace {

struct Scheme {
  std::string name;
  SchemeHandler handler;
};

// Touched on the event-loop thread only. A deque, so that the handlers that contexts point
// to stay in place as schemes are added; never destroyed, as the contexts live to the end.
std::deque<Scheme>& schemes() {
  // Allocated once and never freed, so the handler addresses given to contexts stay valid for the
  // whole run.
  static auto* list = new std::deque<Scheme>;
  return *list;
}

std::map<std::filesystem::path, WebKitWebContext*>& contexts() {
  // Keys compare as paths, spelling by spelling, so two spellings of one folder get two contexts.
  // The map holds each context's only kept reference.
  static auto* map = new std::map<std::filesystem::path, WebKitWebContext*>;
  return *map;
}

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  (*static_cast<const SchemeHandler*>(data))(request);
}

void add_scheme(WebKitWebContext* context, const Scheme& scheme) {
  // No destroy function is given, since the handler lives as long as the deque.
  webkit_web_context_register_uri_scheme(context, scheme.name.c_str(), answer_scheme_request,
                                         const_cast<SchemeHandler*>(&scheme.handler), nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.name.c_str());
}

Result<void> trust_build_certificate(WebKitWebContext* context) {
  // With no certificate text built in there is nothing to allow, and the call succeeds.
  if (std::string_view(build::TRUSTED_CERTIFICATE_PEM).empty()) return {};
  GError* error = nullptr;
  GTlsCertificate* certificate =
      g_tls_certificate_new_from_pem(build::TRUSTED_CERTIFICATE_PEM, -1, &error);
  if (!certificate) {
    // The engine's message is copied into the failure before the GError is freed.
    auto failure = platform_error(
        fmt::format("the built-in test certificate does not load: {}", error->message));
    g_error_free(error);
    return failure;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate,
                                                    build::TRUSTED_CERTIFICATE_HOST);
  g_object_unref(certificate);
  return {};
}

}  // namespace

// A name is not checked for duplicates; only the new scheme is added to existing contexts, as
// older ones are already there.
void register_scheme(const std::string& name, SchemeHandler handler) {
  schemes().push_back(Scheme{name, std::move(handler)});
  for (auto& [dir, context] : contexts()) add_scheme(context, schemes().back());
}

std::vector<std::string> registered_schemes() {
  std::vector<std::string> names;
  for (const Scheme& scheme : schemes()) names.push_back(scheme.name);
  return names;
}

Result<WebKitWebContext*> web_context_for(const std::filesystem::path& profile_dir) {
  // A cached context is returned as it is, with no new reference. For profile "/p" the folders are
  // "/p/data" and "/p/cache" and the cookies "/p/data/cookies.sqlite".
  if (auto found = contexts().find(profile_dir); found != contexts().end()) return found->second;
  std::string data_dir = (profile_dir / "data").string();
  std::string cache_dir = (profile_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  std::string cookie_file = (profile_dir / "data" / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                               cookie_file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  auto trusted = trust_build_certificate(context);
  // A context whose certificate fails is dropped and not cached, so a later call for the folder
  // starts over.
  if (!trusted) {
    g_object_unref(context);
    return std::unexpected(trusted.error());
  }
  for (const Scheme& scheme : schemes()) add_scheme(context, scheme);
  contexts().emplace(profile_dir, context);
  return context;
}

}  // namespace hostkit::gtk
