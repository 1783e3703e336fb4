// decide_command_access over the client's own tables (ACCESS_MANIFESTS and COMMAND_GRANTS
// for the maker's host of this build). The input is four lines:
//   <command key, or "#<n>" for the n-th key of COMMAND_GRANTS>
//   <window label>
//   <web-view label>
//   <caller: "local", or the address of a remote page>
// Every grant is for window "main" and the maker's HTTPS pages, so a call that needs a
// grant and passes from a remote page comes from https://<maker host> in window "main".
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/grants.hpp"
#include "access/manifests.hpp"
#include "build_config.hpp"
#include "fuzz_check.hpp"
#include "hostkit/access.hpp"

namespace {

// The key the bridge lets through the access rule for every caller.
constexpr std::string_view CHANNEL_FETCH_KEY = "plugin:__hostkit|fetch_channel_data";
constexpr std::string_view PLUGIN_PREFIX = "plugin:";
constexpr std::string_view GRANTED_WINDOW = "main";

struct Tables {
  std::vector<std::string> granted_keys;
  std::shared_ptr<hostkit::CommandAuthority> authority;
};

Tables build_tables() {
  auto grants = quorvane::build_command_grants(quorvane::build::MAKER_HOST);
  fuzz::require(grants.has_value(), "the client's grants compile");
  Tables tables;
  for (const auto& [key, records] : *grants) tables.granted_keys.push_back(key);
  tables.authority = hostkit::new_command_authority(
      quorvane::build_access_manifests(), quorvane::form_access_tables(*std::move(grants)));
  // Without an application manifest only "plugin:" keys need a grant.
  fuzz::require(!hostkit::has_application_manifest(*tables.authority),
                "the client has no application manifest");
  return tables;
}

const Tables& tables() {
  static const Tables built = build_tables();
  return built;
}

// "#<n>" picks a key of the grants table, so every entry is reached; anything else is
// the key as written.
std::string_view command_key(std::string_view line) {
  const auto& keys = tables().granted_keys;
  std::size_t index = 0;
  if (line.starts_with('#') &&
      std::from_chars(line.data() + 1, line.data() + line.size(), index).ec == std::errc()) {
    return keys[index % keys.size()];
  }
  return line;
}

std::string host_and_port(const hostkit::Url& address) {
  std::string text = address.host();
  if (address.port()) text += ":" + std::to_string(*address.port());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  std::string_view key = command_key(fuzz::next_line(rest));
  std::string_view window = fuzz::next_line(rest);
  std::string_view webview = fuzz::next_line(rest);
  std::string_view caller_line = fuzz::next_line(rest);

  hostkit::CallerOrigin caller = hostkit::LocalCaller{};
  if (caller_line != "local") {
    auto address = hostkit::parse_url(caller_line);
    if (!address) return 0;
    caller = hostkit::RemoteCaller{*std::move(address)};
  }

  auto decision = hostkit::decide_command_access(*tables().authority, key, window, webview, caller,
                                                 CHANNEL_FETCH_KEY);
  bool needs_grant = key.starts_with(PLUGIN_PREFIX) && key != CHANNEL_FETCH_KEY;
  if (!decision) {
    fuzz::require(needs_grant, "only a call that needs a grant is refused");
    fuzz::require(!decision.error().empty(), "a refusal says why");
    return 0;
  }
  if (!needs_grant) return 0;
  fuzz::require(!decision->empty(), "a call that needs a grant passes with one");
  fuzz::require(window == GRANTED_WINDOW, "a granted call is in window main");
  if (const auto* remote = std::get_if<hostkit::RemoteCaller>(&caller)) {
    fuzz::require(remote->address.scheme() == "https" &&
                      host_and_port(remote->address) == quorvane::build::MAKER_HOST,
                  "a granted remote caller is a page of https://<maker host>");
  }
  return 0;
}
