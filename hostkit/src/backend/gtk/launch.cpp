// Starting other programs (the browser opener) without a shell.
#include <glib.h>

#include <fmt/format.h>

#include "backend/launch.hpp"

namespace hostkit::backend {

Result<void> launch_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib collects the child's exit itself.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    auto failure = platform_error(fmt::format("cannot start {}: {}", program, error->message));
    g_error_free(error);
    return failure;
  }
  return {};
}

}  // namespace hostkit::backend
