// Assembly of the application: start-up, compiled-in configuration, the command handler.
#pragma once

#include "hostkit/app.hpp"

namespace quorvane {

// Assembles the application and runs it; returns only when the framework does.
void run();

// The application's command handler: answers `greet`, leaves every other command to the
// bridge.
bool handle_command(hostkit::CommandCall call);

// The compiled-in configuration, built afresh at each start.
hostkit::WindowSettings main_window_settings();
hostkit::AppSettings app_settings();
hostkit::AppIdentity app_identity();
hostkit::IconBitmap default_window_icon();

// The builder exactly as run() hands it over, and the context; tests inspect both.
hostkit::AppBuilder assemble_builder();
hostkit::BuiltInContext build_context();

}  // namespace quorvane
