// The template part of core/resources.hpp.
#pragma once

#include "core/command_json.hpp"
#include "hostkit/app.hpp"

namespace hostkit::core {

template <class T>
std::expected<std::shared_ptr<T>, std::string> resource_arg(const PluginCommandCall& call,
                                                            std::string_view key) {
  // A missing or non-whole-number argument ends here with that error; otherwise the id is looked
  // up only among the calling view's resources, typed as T.
  auto rid = whole_number_arg(call.args, key);
  if (!rid) return std::unexpected(rid.error());
  return page_resources(*call.app.state()).find_as<T>(calling_view(call), *rid);
}

}  // namespace hostkit::core
