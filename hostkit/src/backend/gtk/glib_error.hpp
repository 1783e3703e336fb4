// A GLib error as the failure of a framework operation. GLib alone, so code built without
// GTK (the portal client in its tests) shares it.
#pragma once

#include <glib.h>

#include <fmt/format.h>

#include <source_location>
#include <string_view>

#include "hostkit/error.hpp"

namespace hostkit::gtk {

// The failure of `what`, with GLib's reason after a colon; takes the error and frees it.
inline std::unexpected<PlatformError> glib_failure(
    std::string_view what, GError* error,
    std::source_location where = std::source_location::current()) {
  auto failure = platform_error(fmt::format("{}: {}", what, error->message), where);
  g_error_free(error);
  return failure;
}

}  // namespace hostkit::gtk
