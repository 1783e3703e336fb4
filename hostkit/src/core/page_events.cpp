#include "core/page_events.hpp"

#include <fmt/format.h>

namespace hostkit::core {

void run_page_callback(backend::WindowId view, std::uint64_t handler,
                       const nlohmann::json& payload) {
  // Everything page-supplied enters the script as JSON, never as code.
  std::string script =
      fmt::format("window.__HOSTKIT_INTERNALS__.runCallback({}, {});", handler, payload.dump());
  (void)backend::run_page_script(view, script);
}

}  // namespace hostkit::core
