// The seam for desktop notifications.
#pragma once

#include <optional>
#include <string>

#include "hostkit/error.hpp"

namespace hostkit::backend {

struct DesktopNotification {
  std::string title;
  std::string body;
  std::optional<std::string> icon;  // an icon name, file path or address
  friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

// Hands the notification to the desktop's notification service; an error when there is
// no service or it refuses. Runs on the loop thread.
Result<void> send_notification(const DesktopNotification& notification);

}  // namespace hostkit::backend
