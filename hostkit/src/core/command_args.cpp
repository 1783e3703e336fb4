/*
 * Reads a named text argument from a call's JSON payload, turning every failure into one message
 * that names the key and the command, and passes answers on to the call's reply.
 */
#include "hostkit/command_args.hpp"

#include <utility>
#include <variant>

namespace hostkit {

const std::string& command_name(const CommandCall& call) { return call.name(); }

std::expected<std::string, std::string> read_command_arg(const CommandCall& call,
                                                         std::string_view command,
                                                         std::string_view key) {
  auto invalid = [&](std::string reason) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                           std::string(command) + "`: " + std::move(reason));
  };
  const auto* args = std::get_if<nlohmann::json>(&call.args());
  if (args == nullptr) {
    return invalid("command " + std::string(command) + " expected a value for key " +
                   std::string(key) + " but the IPC call used a bytes payload");
  }
  // A payload that is JSON but not an object is reported as missing the key, like an object
  // without it.
  auto value = args->is_object() ? args->find(key) : args->end();
  if (value == args->end()) {
    return invalid("command " + std::string(command) + " missing required key " + std::string(key));
  }
  try {
    return value->get<std::string>();
  } catch (const nlohmann::json::type_error& error) {
    return invalid(error.what());
  }
}

std::string format_text(std::string_view template_text, std::string_view arg) {
  std::string text(template_text);
  // Only the first "{}" is filled: format_text("{} of {}", "a") gives "a of {}".
  if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

// Sending goes through the call's reply, so once the call is answered any later value is dropped.
void reply_value(const CommandCall& call, nlohmann::json value) {
  call.reply().send(std::move(value));
}

void reply_result(const CommandCall& call, CommandAnswer result) {
  call.reply().send(std::move(result));
}

}  // namespace hostkit
