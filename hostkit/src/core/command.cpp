/*
 * Makes a command's answer deliverable once: copies of a reply share one slot under a mutex, and
 * send empties the slot before calling the deliverer outside the lock, so later sends find nothing
 * and answered() reports it taken.
 */
#include "hostkit/command.hpp"

#include <mutex>

namespace hostkit {

struct CommandReply::Channel {
  std::mutex mutex;
  std::function<void(CommandAnswer)> deliver;
};

CommandReply::CommandReply(std::function<void(CommandAnswer)> deliver)
    : channel_(std::make_shared<Channel>()) {
  channel_->deliver = std::move(deliver);
}

void CommandReply::send(CommandAnswer answer) const {
  std::function<void(CommandAnswer)> deliver;
  {
    std::lock_guard lock(channel_->mutex);
    deliver = std::exchange(channel_->deliver, nullptr);
  }
  if (deliver) deliver(std::move(answer));
}

bool CommandReply::answered() const {
  std::lock_guard lock(channel_->mutex);
  return !channel_->deliver;
}

}  // namespace hostkit
