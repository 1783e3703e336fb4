// The "notification" plugin's commands on a desktop. A notification is handed to the
// desktop's notification service at once; what such a service does not offer (channels,
// scheduling, listing or removing shown notifications, actions, events) is answered with
// an error that says so.
#include "plugins/notification/commands.hpp"

#include <fmt/format.h>

#include "core/command_json.hpp"
#include "seam/notifications.hpp"

namespace hostkit::plugins {
namespace {

using nlohmann::json;
template <class T>
using Parsed = std::expected<T, std::string>;

struct UnsupportedCommand {
  std::string_view command;
  std::string_view error;
};
constexpr std::string_view NO_CHANNELS = "notification channels are not supported on this desktop";
constexpr UnsupportedCommand UNSUPPORTED_COMMANDS[] = {
    {"create_channel", NO_CHANNELS},
    {"delete_channel", NO_CHANNELS},
    {"list_channels", NO_CHANNELS},
    {"get_active", "listing shown notifications is not supported on this desktop"},
    {"remove_active", "removing shown notifications is not supported on this desktop"},
    {"register_action_types", "notification actions are not supported on this desktop"},
    {"register_listener", "notification events are not supported on this desktop"},
};

// One notification as the page describes it: a title, and optionally a body and an icon.
// Other options of the page's notification have no desktop counterpart and are left out.
Parsed<backend::DesktopNotification> notification_of(const json& options) {
  if (!options.is_object()) return std::unexpected(std::string("a notification must be an object"));
  auto title = options.find("title");
  if (title == options.end()) return std::unexpected(std::string("missing required key title"));
  if (!title->is_string()) return std::unexpected(std::string("key title must be a string"));
  auto body = core::optional_text(options, "body");
  if (!body) return std::unexpected(body.error());
  auto icon = core::optional_text(options, "icon");
  if (!icon) return std::unexpected(icon.error());
  // Shown at once, a scheduled notification would come at the wrong time.
  if (auto schedule = options.find("schedule"); schedule != options.end() && !schedule->is_null()) {
    return std::unexpected(
        std::string("scheduled notifications are not supported on this desktop"));
  }
  return backend::DesktopNotification{
      .title = title->get<std::string>(), .body = body->value_or(""), .icon = *std::move(icon)};
}

CommandAnswer send(const backend::DesktopNotification& notification) {
  auto sent = backend::send_notification(notification);
  if (!sent) {
    return std::unexpected(fmt::format("the notification cannot be shown: {}", sent.error().text));
  }
  return json(nullptr);
}

// notify and show: {options: the notification}.
CommandAnswer show_one(const CommandPayload& args) {
  auto options = core::json_arg(args, "options");
  if (!options) return std::unexpected(options.error());
  auto notification = notification_of(*options);
  if (!notification) return std::unexpected(notification.error());
  return send(*notification);
}

// batch: {notifications: [...]}, all read before the first is shown.
CommandAnswer show_batch(const CommandPayload& args) {
  auto list = core::json_arg(args, "notifications");
  if (!list) return std::unexpected(list.error());
  if (!list->is_array()) return std::unexpected(std::string("key notifications must be a list"));
  std::vector<backend::DesktopNotification> batch;
  for (const json& options : *list) {
    auto notification = notification_of(options);
    if (!notification) return std::unexpected(notification.error());
    batch.push_back(*std::move(notification));
  }
  for (const backend::DesktopNotification& notification : batch) {
    auto sent = send(notification);
    if (!sent) return sent;
  }
  return json(nullptr);
}

// cancel: {notifications: [ids]} or {} for all. Nothing is ever pending, since every
// notification is shown at once or refused, so there is nothing to take back.
CommandAnswer cancel_pending(const CommandPayload& args) {
  auto object = core::object_args(args);
  if (!object) return std::unexpected(object.error());
  auto ids = (*object)->find("notifications");
  if (ids == (*object)->end() || ids->is_null()) return json(nullptr);
  if (!ids->is_array() ||
      !std::ranges::all_of(*ids, [](const json& id) { return id.is_number(); })) {
    return std::unexpected(std::string("key notifications must be a list of notification ids"));
  }
  return json(nullptr);
}

std::optional<CommandAnswer> answer(const PluginCommandCall& call) {
  const std::string& command = call.command;
  // The desktop asks the player nothing: its notifications are always allowed.
  if (command == "is_permission_granted") return json(true);
  if (command == "request_permission" || command == "permission_state" ||
      command == "check_permissions") {
    return json("granted");
  }
  if (command == "notify" || command == "show") return show_one(call.args);
  if (command == "batch") return show_batch(call.args);
  if (command == "get_pending") return json::array();
  if (command == "cancel") return cancel_pending(call.args);
  for (const UnsupportedCommand& unsupported : UNSUPPORTED_COMMANDS) {
    if (unsupported.command == command) return std::unexpected(std::string(unsupported.error));
  }
  return std::nullopt;
}

}  // namespace

bool answer_notification_command(PluginCommandCall& call) {
  auto answered = answer(call);
  if (!answered) return false;
  call.reply.send(*std::move(answered));
  return true;
}

}  // namespace hostkit::plugins
