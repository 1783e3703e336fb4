// Reading a call's arguments and answering it, for an application's command handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hostkit/command.hpp"

namespace hostkit {

const std::string& command_name(const CommandCall& call);

// The text argument `key` of the call, or the error text the page is answered with:
// "invalid args `<key>` for command `<command>`: " and the reason. Arguments that are JSON
// but not an object have no key; a value that is not a text is described by the JSON
// reader's own type error.
std::expected<std::string, std::string> read_command_arg(const CommandCall& call,
                                                         std::string_view command,
                                                         std::string_view key);

// The template with its first "{}" replaced by the argument (the argument is not expanded
// in turn).
std::string format_text(std::string_view template_text, std::string_view arg);

void reply_value(const CommandCall& call, nlohmann::json value);
void reply_result(const CommandCall& call, CommandAnswer result);

}  // namespace hostkit
