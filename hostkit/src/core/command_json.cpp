#include "core/command_json.hpp"

#include <fmt/format.h>

namespace hostkit::core {

nlohmann::json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", position_json(monitor.position)},
          {"size", size_json(monitor.size)},
          {"scaleFactor", monitor.scale_factor}};
}

std::expected<nlohmann::json, std::string> json_arg(const CommandPayload& args,
                                                    std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&args);
  if (value == nullptr) {
    return std::unexpected(fmt::format("expected a JSON object with key {}, got bytes", key));
  }
  if (!value->is_object() || !value->contains(key)) {
    return std::unexpected(fmt::format("missing required key {}", key));
  }
  return value->at(std::string(key));
}

std::expected<std::string, std::string> text_arg(const CommandPayload& args, std::string_view key) {
  auto value = json_arg(args, key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_string()) return std::unexpected(fmt::format("key {} must be a string", key));
  return value->get<std::string>();
}

std::expected<double, std::string> number_arg(const CommandPayload& args, std::string_view key) {
  auto value = json_arg(args, key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_number()) return std::unexpected(fmt::format("key {} must be a number", key));
  return value->get<double>();
}

}  // namespace hostkit::core
