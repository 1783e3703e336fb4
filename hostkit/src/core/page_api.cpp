#include "core/page_api.hpp"

#include <nlohmann/json.hpp>

namespace hostkit::core {

namespace {

constexpr std::string_view INVOKE_KEY_PLACEHOLDER = "__HOSTKIT_INVOKE_KEY__";

}  // namespace

std::string render_page_api_script(std::string_view invoke_key) {
  std::string script(PAGE_API_TEMPLATE[0]);
  // A JSON string is a JavaScript string literal, whatever the key's characters.
  auto key = nlohmann::json(invoke_key).dump();
  // The template holds the placeholder once (checked by the tests of the script).
  auto at = script.find(INVOKE_KEY_PLACEHOLDER);
  if (at != std::string::npos) script.replace(at, INVOKE_KEY_PLACEHOLDER.size(), key);
  return script;
}

}  // namespace hostkit::core
