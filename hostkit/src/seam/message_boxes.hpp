// The seam for message boxes.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "hostkit/error.hpp"
#include "hostkit/message_box.hpp"
#include "seam/backend.hpp"

namespace hostkit::backend {

struct BoxRequest {
  std::string message;
  std::string title;
  MessageBoxKind kind = MessageBoxKind::information;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  // The window the box belongs to; the box stands alone without it, or once it is gone.
  std::optional<WindowId> parent;
};

// How a shown message box was answered.
enum class StandardButton { ok, yes, no, cancel };
struct CustomButton {
  std::string label;
};
struct Dismissed {};
using BoxAnswer = std::variant<StandardButton, CustomButton, Dismissed>;

// Shows the box and blocks the calling thread until it is answered; an error when it
// cannot be shown. From the loop thread the backend spins a nested loop; from another
// thread it shows the box on the loop thread and waits.
Result<BoxAnswer> show_message_box(const BoxRequest& request);

}  // namespace hostkit::backend
