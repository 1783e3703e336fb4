/*
 * Turns window geometry into the JSON the command groups answer with, and reads arguments out of a
 * command payload with checks whose errors name the key at fault. Required readers go through
 * member_arg, which rejects a bytes payload and finds the key only in a JSON object; optional
 * readers take an object already in hand and treat an absent or null member as not given.
 */
#include "core/command_json.hpp"

#include <fmt/format.h>

#include <cmath>

namespace hostkit::core {

nlohmann::json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const Monitor& monitor) {
  // Nests the position and size shapes inside the monitor's object.
  return {{"name", monitor.name},
          {"position", position_json(monitor.position)},
          {"size", size_json(monitor.size)},
          {"scaleFactor", monitor.scale_factor}};
}

std::expected<const nlohmann::json*, std::string> member_arg(const CommandPayload& args,
                                                             std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&args);
  if (value == nullptr) {
    return std::unexpected(fmt::format("expected a JSON object with key {}, got bytes", key));
  }
  // A payload that is JSON but not an object, such as an array or a number, reads as missing the
  // key rather than as a type error.
  auto found = value->is_object() ? value->find(key) : value->end();
  if (found == value->end()) return std::unexpected(fmt::format("missing required key {}", key));
  return &*found;
}

std::expected<nlohmann::json, std::string> json_arg(const CommandPayload& args,
                                                    std::string_view key) {
  auto member = member_arg(args, key);
  if (!member) return std::unexpected(member.error());
  // Copies the member, unlike member_arg.
  return **member;
}

std::expected<std::string, std::string> text_arg(const CommandPayload& args, std::string_view key) {
  auto value = member_arg(args, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(fmt::format("key {} must be a string", key));
  return (*value)->get<std::string>();
}

std::expected<double, std::string> number_arg(const CommandPayload& args, std::string_view key) {
  auto value = member_arg(args, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number()) return std::unexpected(fmt::format("key {} must be a number", key));
  // Any JSON number passes, integer or not, and is read as a double.
  return (*value)->get<double>();
}

std::expected<const nlohmann::json*, std::string> object_args(const CommandPayload& args) {
  const auto* value = std::get_if<nlohmann::json>(&args);
  if (value == nullptr) return std::unexpected(std::string("expected a JSON object, got bytes"));
  // Unlike member_arg, a JSON value that is not an object is an error of its own here, not a
  // missing key.
  if (!value->is_object()) return std::unexpected(std::string("expected a JSON object"));
  return value;
}

namespace {

// The member under key when it is set (present and not null).
const nlohmann::json* set_member(const nlohmann::json& object, std::string_view key) {
  auto found = object.find(key);
  // Null counts as absent here, so { "title": null } leaves an optional field unset rather than
  // failing its type check.
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     std::string_view key) {
  const nlohmann::json* value = set_member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) return std::unexpected(fmt::format("key {} must be a string", key));
  return value->get<std::string>();
}

std::expected<std::optional<bool>, std::string> optional_flag(const nlohmann::json& object,
                                                              std::string_view key) {
  const nlohmann::json* value = set_member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    return std::unexpected(fmt::format("key {} must be true or false", key));
  }
  return value->get<bool>();
}

std::expected<std::uint64_t, std::string> whole_number(const nlohmann::json& value,
                                                       std::string_view key) {
  if (!value.is_number()) return std::unexpected(fmt::format("key {} must be a number", key));
  auto number = value.get<double>();
  // 2^64 bounds the range before the conversion, which would be undefined beyond it.
  if (!(number >= 0 && number < 18446744073709551616.0) || std::floor(number) != number) {
    return std::unexpected(fmt::format("key {} must be a whole number", key));
  }
  return static_cast<std::uint64_t>(number);
}

std::expected<std::uint64_t, std::string> whole_number_arg(const CommandPayload& args,
                                                           std::string_view key) {
  auto value = member_arg(args, key);
  if (!value) return std::unexpected(value.error());
  // A member that is present but null fails here as not a number, unlike the optional readers.
  return whole_number(**value, key);
}

std::expected<std::optional<std::uint64_t>, std::string> optional_whole_number(
    const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = set_member(object, key);
  if (value == nullptr) return std::nullopt;
  // A set member goes through the same whole-number check, so a fractional value is an error, not
  // absent.
  return whole_number(*value, key);
}

}  // namespace hostkit::core
