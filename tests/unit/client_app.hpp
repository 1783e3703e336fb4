// The client on the headless desktop: its configuration, its setup hook and the plugins the
// tray relies on, without the hooks of the other modules; and an application with just the
// game window's hooks: window "main" as the client configures it (titled "Quorvane", not
// maximizable, not resizable), the dialog plugin, the window-event hook and the page-load
// hook.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "headless_app.hpp"
#include "hostkit/plugin.hpp"
#include "hostkit/shortcut.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "lib.hpp"
#include "page_load.hpp"
#include "setup.hpp"
#include "window_event.hpp"

namespace test {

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

inline hostkit::WindowSettings game_window_settings(std::string label) {
  return hostkit::WindowSettings{
      .label = std::move(label),
      .start_url =
          hostkit::ExternalUrl{*hostkit::parse_url("https://game.test/qvrn/client/login.php")},
      .title = "Quorvane",
      .width = 600.0,
      .height = 430.0,
      .resizable = false,
      .maximizable = false,
      .visible = false,
  };
}

inline hostkit::AppBuilder game_builder() {
  hostkit::AppBuilder builder = hostkit::new_app_builder();
  builder = hostkit::add_plugin(std::move(builder), hostkit::new_dialog_plugin());
  builder = hostkit::add_window_event_hook(std::move(builder), quorvane::handle_window_event);
  builder = hostkit::set_page_load_hook(std::move(builder), quorvane::handle_page_load);
  return builder;
}

inline hostkit::BuiltInContext game_context(const std::vector<std::string>& labels) {
  hostkit::BuiltInContext context;
  context.settings.product_name = "Quorvane";
  context.settings.identifier = "qvrn.game.test";
  for (const std::string& label : labels)
    context.settings.windows.push_back(game_window_settings(label));
  context.identity.name = "Quorvane";
  return context;
}

// A fresh desktop and a fresh process flag for every test, as at the start of the program.
inline hostkit::AppRef start_game_app(hostkit::AppBuilder builder = game_builder(),
                                      const std::vector<std::string>& labels = {"main"}) {
  hostkit::headless::reset();
  hostkit::headless::set_user_data_dir(::testing::TempDir());
  quorvane::PAGE_SETUP_DONE = false;
  auto app = hostkit::headless::start_app(std::move(builder), game_context(labels));
  if (!app) throw std::runtime_error(app.error().text);
  return *app;
}

inline hostkit::KeyChord chord(std::string_view text) {
  return hostkit::parse_key_chord(text).value();
}

// A press and release of the chord.
inline void tap(std::string_view text) {
  hostkit::headless::press_chord(chord(text));
  hostkit::headless::release_chord(chord(text));
}

}  // namespace test
