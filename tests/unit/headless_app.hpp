// Applications on the headless desktop: a fresh desktop per test, a context enough to run
// hostkit alone, starting applications and expecting fatal stops of them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hostkit/app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "stderr_capture.hpp"

namespace test {

// A fresh headless desktop per test, with its own user data folder.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostkit::headless::reset();
    data_dir_ = std::filesystem::temp_directory_path() /
                ("hostkit-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(data_dir_);
    hostkit::headless::set_user_data_dir(data_dir_);
  }
  void TearDown() override { std::filesystem::remove_all(data_dir_); }

  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  std::filesystem::path data_dir_;
};

// A context with one window "main" on a built-in page, enough to run hostkit alone.
inline hostkit::BuiltInContext minimal_context() {
  hostkit::AppSettings settings;
  settings.product_name = "Probe";
  settings.identifier = "probe.example";
  settings.windows.push_back(hostkit::WindowSettings{
      .label = "main", .start_url = hostkit::BuiltInPath{"/index.html"}, .title = "Probe"});
  return hostkit::BuiltInContext{.settings = std::move(settings),
                                 .identity = {.name = "Probe"},
                                 .authority = hostkit::new_command_authority({}, {})};
}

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

}  // namespace test
