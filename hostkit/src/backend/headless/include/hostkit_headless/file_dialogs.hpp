// Test API of the headless file choosers.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "seam/file_dialogs.hpp"

namespace hostkit::headless {

struct ShownFileDialog {
  backend::FileDialogRequest request;
  std::string thread_name;  // the thread that showed it and waited
};

// Answers each shown chooser with the chosen paths (none: cancelled); runs on the thread
// that shows it, while the chooser is "open". Without a responder every chooser is
// cancelled. The operation's failure name is "show_file_dialog".
void set_file_dialog_responder(
    std::function<std::vector<std::filesystem::path>(const ShownFileDialog&)> responder);
std::vector<ShownFileDialog> shown_file_dialogs();
void forget_file_dialogs();

}  // namespace hostkit::headless
