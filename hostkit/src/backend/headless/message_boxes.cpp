// Headless message boxes: every box is recorded and answered by the test's responder.
#include "seam/message_boxes.hpp"
#include "desktop_state.hpp"
#include "dialog_recorder.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit_headless/message_boxes.hpp"

namespace hostkit {
namespace {

using Boxes = headless::DialogRecorder<headless::ShownBox, backend::BoxAnswer>;

Boxes& boxes() {
  static auto* instance = new Boxes;
  return *instance;
}

}  // namespace

namespace headless {

void set_message_box_responder(std::function<backend::BoxAnswer(const ShownBox&)> responder) {
  boxes().set_responder(std::move(responder));
}

std::vector<ShownBox> shown_message_boxes() { return boxes().shown(); }

void forget_message_boxes() { boxes().forget(); }

}  // namespace headless

namespace backend {

Result<BoxAnswer> show_message_box(const BoxRequest& request) {
  if (auto failure = headless::injected_failure("show_message_box")) {
    return std::unexpected(*failure);
  }
  return boxes().show(headless::ShownBox{request, std::string(current_thread_name())}, Dismissed{});
}

}  // namespace backend
}  // namespace hostkit
