// Test API of the headless message boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "seam/message_boxes.hpp"

namespace hostkit::headless {

struct ShownBox {
  backend::BoxRequest request;
  std::string thread_name;  // the thread that showed it and waited
};

// Answers each shown box; runs on the thread that shows it, while the box is "open".
// Without a responder every box is dismissed.
void set_message_box_responder(std::function<backend::BoxAnswer(const ShownBox&)> responder);
std::vector<ShownBox> shown_message_boxes();
void forget_message_boxes();

}  // namespace hostkit::headless
