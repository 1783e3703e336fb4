// COMMAND_GRANTS: which page scripts may call which framework and plugin commands.
#pragma once

#include <string_view>

#include "hostkit/access.hpp"
#include "hostkit/error.hpp"

namespace quorvane {

// Builds the table for the maker's web host (host text, with a port when it has one),
// compiling every label and URL pattern; the first pattern that fails to compile is the
// error.
hostkit::Result<hostkit::CommandGrants> build_command_grants(std::string_view maker_host);

// The tables the authority is made from: the grants as the allowed commands, the denied
// commands and both scope tables empty.
hostkit::AccessTables form_access_tables(hostkit::CommandGrants grants);

}  // namespace quorvane
