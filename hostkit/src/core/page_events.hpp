// Events for pages: a callback the page registered (__HOSTKIT_INTERNALS__.registerCallback),
// run in its view with a JSON payload.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "seam/backend.hpp"

namespace hostkit::core {

// A view that is closing misses the event. Loop thread only.
void run_page_callback(backend::WindowId view, std::uint64_t handler,
                       const nlohmann::json& payload);

}  // namespace hostkit::core
