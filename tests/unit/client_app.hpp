// The client on the headless desktop: its configuration, its setup hook and the plugins the
// tray relies on, without the hooks of the other modules.
#pragma once

#include "headless_app.hpp"
#include "hostkit/plugin.hpp"
#include "lib.hpp"
#include "setup.hpp"

namespace test_support {

inline hostkit::AppBuilder client_builder(bool with_dialog = true) {
  hostkit::AppBuilder builder = hostkit::new_app_builder();
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_positioner_plugin());
  builder = hostkit::set_setup_hook(std::move(builder), quorvane::handle_setup);
  if (with_dialog) builder = hostkit::add_plugin(std::move(builder), hostkit::new_dialog_plugin());
  return builder;
}

inline hostkit::AppRef start_client(bool with_dialog = true) {
  return start(client_builder(with_dialog), quorvane::build_context());
}

}  // namespace test_support
