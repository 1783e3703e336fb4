// Headless desktop notifications: recorded in order, or refused while the test makes
// "send_notification" fail.
#include <mutex>

#include "desktop_state.hpp"
#include "hostkit_headless/notifications.hpp"
#include "seam/loop_thread.hpp"
#include "seam/notifications.hpp"

namespace hostkit {
namespace {

// The mutex guards `sent`; the test reads it through sent_notifications, which returns a copy.
struct Notifications {
  std::mutex mutex;
  std::vector<backend::DesktopNotification> sent;
};

Notifications& notifications() {
  static auto* instance = new Notifications;
  return *instance;
}

}  // namespace

namespace headless {

std::vector<backend::DesktopNotification> sent_notifications() {
  std::lock_guard lock(notifications().mutex);
  return notifications().sent;
}

void forget_notifications() {
  std::lock_guard lock(notifications().mutex);
  notifications().sent.clear();
}

}  // namespace headless

namespace backend {

// The failure check comes before the lock and the append, so sent_notifications lists only
// notifications that were accepted, in send order.
Result<void> send_notification(const DesktopNotification& notification) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("send_notification")) {
    return std::unexpected(*failure);
  }
  std::lock_guard lock(notifications().mutex);
  notifications().sent.push_back(notification);
  return {};
}

}  // namespace backend
}  // namespace hostkit
