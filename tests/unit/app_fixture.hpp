// A fresh headless desktop per test, with its own user data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostkit/app.hpp"
#include "hostkit_headless/desktop.hpp"

namespace test {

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

}  // namespace test
