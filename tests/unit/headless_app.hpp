// Starting applications on the headless desktop, and expecting fatal stops of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "hostkit/app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "stderr_capture.hpp"

namespace test_support {

// Starts the application on the headless desktop, which keeps profiles in the test's
// temporary folder, and runs what its start posted.
inline hostkit::AppRef start(hostkit::AppBuilder builder, hostkit::BuiltInContext context) {
  hostkit::headless::set_user_data_dir(::testing::TempDir());
  auto app = hostkit::headless::start_app(std::move(builder), std::move(context));
  if (!app) throw std::runtime_error("the application did not start: " + app.error().text);
  hostkit::headless::pump();
  return *app;
}

// Runs the step, which must end the loop with a fatal stop whose diagnostic holds each text.
inline void expect_fatal_stop(const std::function<void()>& step,
                              std::initializer_list<std::string_view> texts) {
  StderrCapture stderr_text;
  step();
  EXPECT_TRUE(hostkit::headless::loop_stopped_by_fatal_stop());
  std::string written = stderr_text.text();
  for (std::string_view text : texts) {
    EXPECT_NE(written.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << written;
  }
}

}  // namespace test_support
