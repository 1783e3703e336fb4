/*
 * Keeps per-channel byte queues in the app state under one mutex: native code opens a channel for
 * a window and appends bytes, and the owning view drains them with the fetch command as base64
 * text.
 */
#include "core/channels.hpp"

#include <glib.h>

#include <map>
#include <mutex>

#include "core/command_json.hpp"

namespace hostkit::core {
namespace {

CommandAnswer fetch(AppState& app, const PluginCommandCall& call) {
  auto id = whole_number_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  Channels& channels = app.channels;
  std::lock_guard lock(channels.mutex);
  // An id above 32 bits counts as unknown rather than being cast down, where 4294967301 would
  // otherwise reach channel 5.
  auto found =
      *id > UINT32_MAX ? channels.open.end() : channels.open.find(static_cast<std::uint32_t>(*id));
  if (found == channels.open.end() || found->second.owner.lock() != call.window.state()) {
    return std::unexpected("channel not found");
  }
  // The queue is emptied as it is read, so each byte is delivered once; the channel stays open,
  // and an empty queue answers an empty string.
  std::vector<std::uint8_t> data = std::exchange(found->second.pending, {});
  gchar* encoded = g_base64_encode(data.data(), data.size());
  nlohmann::json answer = {{"data", encoded}};
  g_free(encoded);
  return answer;
}

}  // namespace

std::uint32_t open_channel(AppState& app, std::shared_ptr<WindowState> owner) {
  std::lock_guard lock(app.channels.mutex);
  std::uint32_t id = app.channels.next_id++;
  app.channels.open.emplace(id, Channel{std::move(owner), {}});
  return id;
}

void send_channel_data(AppState& app, std::uint32_t channel, std::span<const std::uint8_t> data) {
  std::lock_guard lock(app.channels.mutex);
  if (auto found = app.channels.open.find(channel); found != app.channels.open.end()) {
    found->second.pending.insert(found->second.pending.end(), data.begin(), data.end());
  }
}

AppPlugin channel_command_group() {
  return AppPlugin{
      .name = "__hostkit",
      .on_command =
          [](PluginCommandCall& call) {
            if (call.command != "fetch_channel_data") return false;
            call.reply.send(fetch(*call.app.state(), call));
            return true;
          },
  };
}

}  // namespace hostkit::core
