// The seam for native dialogs.
#pragma once

#include <string>
#include <variant>

#include "hostkit/error.hpp"
#include "hostkit/message_box.hpp"

namespace hostkit::backend {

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
Result<BoxAnswer> show_message_box(const MessageBoxRequest& request);

}  // namespace hostkit::backend
