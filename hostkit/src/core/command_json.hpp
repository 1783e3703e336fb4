// JSON shapes shared by the framework's command groups, and argument readers.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hostkit/command.hpp"
#include "hostkit/window.hpp"

namespace hostkit::core {

nlohmann::json position_json(PhysicalPosition position);
nlohmann::json size_json(PhysicalSize size);
nlohmann::json monitor_json(const Monitor& monitor);

// The named member of a JSON object payload; errors name the key and what was wrong.
std::expected<std::string, std::string> text_arg(const CommandPayload& args, std::string_view key);
std::expected<double, std::string> number_arg(const CommandPayload& args, std::string_view key);
// A number that is a whole, non-negative value within 64 bits (ids, positions).
std::expected<std::uint64_t, std::string> whole_number_arg(const CommandPayload& args,
                                                           std::string_view key);
// The same check on a value already read, under the key its errors name.
std::expected<std::uint64_t, std::string> whole_number(const nlohmann::json& value,
                                                       std::string_view key);
std::expected<nlohmann::json, std::string> json_arg(const CommandPayload& args,
                                                    std::string_view key);
// The member where it stands in args, for large ones a copy would double; valid while args is.
std::expected<const nlohmann::json*, std::string> member_arg(const CommandPayload& args,
                                                             std::string_view key);

// The whole payload as a JSON object (commands whose arguments are all optional).
std::expected<const nlohmann::json*, std::string> object_args(const CommandPayload& args);

// Optional members of a JSON object: absent or null give nothing, a value of another type
// is an error that names the key.
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     std::string_view key);
std::expected<std::optional<bool>, std::string> optional_flag(const nlohmann::json& object,
                                                              std::string_view key);
std::expected<std::optional<std::uint64_t>, std::string> optional_whole_number(
    const nlohmann::json& object, std::string_view key);

}  // namespace hostkit::core
