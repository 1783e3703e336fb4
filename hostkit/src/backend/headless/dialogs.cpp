// Headless message boxes: every box is recorded and answered by the test's responder.
#include <mutex>

#include "backend/dialogs.hpp"
#include "desktop_state.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit_headless/message_boxes.hpp"

namespace hostkit {
namespace {

struct Boxes {
  std::mutex mutex;
  std::function<backend::BoxAnswer(const headless::ShownBox&)> responder;
  std::vector<headless::ShownBox> shown;
};

Boxes& boxes() {
  static auto* instance = new Boxes;
  return *instance;
}

}  // namespace

namespace headless {

void set_message_box_responder(std::function<backend::BoxAnswer(const ShownBox&)> responder) {
  std::lock_guard lock(boxes().mutex);
  boxes().responder = std::move(responder);
}

std::vector<ShownBox> shown_message_boxes() {
  std::lock_guard lock(boxes().mutex);
  return boxes().shown;
}

void forget_message_boxes() {
  std::lock_guard lock(boxes().mutex);
  boxes().shown.clear();
  boxes().responder = nullptr;
}

}  // namespace headless

namespace backend {

Result<BoxAnswer> show_message_box(const MessageBoxRequest& request) {
  if (auto failure = headless::injected_failure("show_message_box")) {
    return std::unexpected(*failure);
  }
  headless::ShownBox shown{request, std::string(current_thread_name())};
  std::function<BoxAnswer(const headless::ShownBox&)> responder;
  {
    std::lock_guard lock(boxes().mutex);
    boxes().shown.push_back(shown);
    responder = boxes().responder;
  }
  // The responder runs unlocked: it may open further boxes or inject other events.
  if (!responder) return Dismissed{};
  return responder(shown);
}

}  // namespace backend
}  // namespace hostkit
