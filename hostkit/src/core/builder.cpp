/*
 * Starts an app's builder with a fresh random invoke key, and lets each setter take the builder by
 * value and hand it back changed, so calls chain one into the next. Plugins and window event hooks
 * accumulate, a plugin replacing any held one of the same name; the setup hook, page load hook and
 * command handler each keep only the last one set.
 */
#include <sys/random.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/z85.hpp"
#include "hostkit/app.hpp"
#include "hostkit/fatal.hpp"

namespace hostkit {
namespace {

std::string draw_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or be interrupted by a signal, so it loops until all
  // 16 are filled; any other failure stops the program.
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal_stop(fmt::format("the OS random source failed: {}", std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  return core::z85_encode(bytes);
}

}  // namespace

AppBuilder new_app_builder() {
  AppBuilder builder;
  builder.invoke_key_ = draw_invoke_key();
  return builder;
}

AppBuilder add_plugin(AppBuilder builder, AppPlugin plugin) {
  std::erase_if(builder.plugins_, [&](const AppPlugin& held) { return held.name == plugin.name; });
  builder.plugins_.push_back(std::move(plugin));
  return builder;
}

AppBuilder set_setup_hook(AppBuilder builder, SetupHook hook) {
  builder.setup_hook_ = std::move(hook);
  return builder;
}

AppBuilder add_window_event_hook(AppBuilder builder, WindowEventHook hook) {
  builder.window_event_hooks_.push_back(std::move(hook));
  return builder;
}

AppBuilder set_page_load_hook(AppBuilder builder, PageLoadHook hook) {
  builder.page_load_hook_ = std::make_shared<const PageLoadHook>(std::move(hook));
  return builder;
}

AppBuilder set_command_handler(AppBuilder builder, CommandHandler handler) {
  builder.command_handler_ = std::move(handler);
  return builder;
}

}  // namespace hostkit
