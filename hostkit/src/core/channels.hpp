// Channels: native data queued for one web view, which fetches it with the framework's
// channel-fetch command ("plugin:__hostkit|fetch_channel_data"). Only the view that owns a
// channel gets its data; to every other caller the channel does not exist.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/app_state.hpp"

namespace hostkit::core {

std::uint32_t open_channel(AppState& app, std::shared_ptr<WindowState> owner);
void send_channel_data(AppState& app, std::uint32_t channel, std::span<const std::uint8_t> data);

// The command group "__hostkit" answering the channel-fetch command.
AppPlugin channel_command_group();

}  // namespace hostkit::core
