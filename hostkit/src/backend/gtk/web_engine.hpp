// The web engine contexts and the custom URI schemes the backend registers with them.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/assets.hpp"
#include "hostkit/error.hpp"

namespace hostkit::gtk {

// Answers one request of a custom scheme, on the event-loop thread.
using SchemeHandler = std::function<void(WebKitURISchemeRequest* request)>;

// Registers a scheme with every engine context, present and future. Pages treat it as a
// secure origin, so that https pages may reach it without mixed-content blocking.
void register_scheme(const std::string& name, SchemeHandler handler);
// The names of the registered schemes, in registration order.
std::vector<std::string> registered_schemes();

// The one engine context of a profile folder, made on first use: website data, cache and
// cookies (SQLite) live inside the folder and persist across runs.
Result<WebKitWebContext*> web_context_for(const std::filesystem::path& profile_dir);

// The scheme and host of built-in pages, and the serving of the assets there.
inline constexpr char LOCAL_SCHEME[] = "hostkit";
inline constexpr char LOCAL_ADDRESS[] = "hostkit://localhost/";
void serve_built_in_pages(std::shared_ptr<const Assets> assets);

}  // namespace hostkit::gtk
