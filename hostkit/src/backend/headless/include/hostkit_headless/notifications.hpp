// Test API of the headless desktop notifications.
#pragma once

#include <vector>

#include "seam/notifications.hpp"

namespace hostkit::headless {

// Every notification handed to the desktop, in order. The operation's failure name is
// "send_notification": while it fails, nothing is recorded.
std::vector<backend::DesktopNotification> sent_notifications();
void forget_notifications();

}  // namespace hostkit::headless
