// Headless file choosers: every chooser is recorded and answered by the test's responder.
#include "seam/file_dialogs.hpp"
#include "desktop_state.hpp"
#include "dialog_recorder.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit_headless/file_dialogs.hpp"

namespace hostkit {
namespace {

using Paths = std::vector<std::filesystem::path>;
using Choosers = headless::DialogRecorder<headless::ShownFileDialog, Paths>;

Choosers& choosers() {
  static auto* instance = new Choosers;
  return *instance;
}

}  // namespace

namespace headless {

void set_file_dialog_responder(std::function<Paths(const ShownFileDialog&)> responder) {
  choosers().set_responder(std::move(responder));
}

std::vector<ShownFileDialog> shown_file_dialogs() { return choosers().shown(); }

void forget_file_dialogs() { choosers().forget(); }

}  // namespace headless

namespace backend {

Result<Paths> show_file_dialog(const FileDialogRequest& request) {
  if (auto failure = headless::injected_failure("show_file_dialog")) {
    return std::unexpected(*failure);
  }
  // Without a responder the player cancels.
  return choosers().show(headless::ShownFileDialog{request, std::string(current_thread_name())},
                         Paths{});
}

}  // namespace backend
}  // namespace hostkit
