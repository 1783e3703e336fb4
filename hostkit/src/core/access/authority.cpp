// The command authority: resolution of a call against the tables, and the decision.
#include <algorithm>

#include "hostkit/access.hpp"

namespace hostkit {
namespace {

constexpr std::string_view PLUGIN_KEY_PREFIX = "plugin:";

bool any_label_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(
      patterns, [&](const LabelPattern& pattern) { return label_pattern_matches(pattern, label); });
}

bool origin_fits(const GrantOrigin& grant, const CallerOrigin& caller) {
  if (std::holds_alternative<LocalGrantOrigin>(grant)) {
    return std::holds_alternative<LocalCaller>(caller);
  }
  const auto* remote = std::get_if<RemoteCaller>(&caller);
  const auto& pattern = std::get<RemoteGrantOrigin>(grant).pattern;
  return remote != nullptr && pattern && url_pattern_matches(*pattern, remote->address);
}

bool grant_fits(const CommandGrant& grant, std::string_view window_label,
                std::string_view webview_label, const CallerOrigin& caller) {
  // Web-view patterns are tried before window patterns.
  return origin_fits(grant.origin, caller) &&
         (any_label_matches(grant.webview_labels, webview_label) ||
          any_label_matches(grant.window_labels, window_label));
}

std::vector<CommandGrant> fitting_grants(const CommandGrants& table, std::string_view key,
                                         std::string_view window_label,
                                         std::string_view webview_label,
                                         const CallerOrigin& caller) {
  std::vector<CommandGrant> fitting;
  if (auto entry = table.find(key); entry != table.end()) {
    for (const CommandGrant& grant : entry->second) {
      if (grant_fits(grant, window_label, webview_label, caller)) fitting.push_back(grant);
    }
  }
  return fitting;
}

std::optional<std::vector<CommandGrant>> resolve(const AccessTables& tables, std::string_view key,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const CallerOrigin& caller) {
  if (!fitting_grants(tables.denied, key, window_label, webview_label, caller).empty()) {
    return std::nullopt;
  }
  auto fitting = fitting_grants(tables.allowed, key, window_label, webview_label, caller);
  if (fitting.empty()) return std::nullopt;
  return fitting;
}

}  // namespace

GrantOrigin remote_grant_origin(UrlPattern pattern) {
  std::string text = pattern.text();
  return RemoteGrantOrigin{std::move(text), std::make_shared<const UrlPattern>(std::move(pattern))};
}

std::shared_ptr<CommandAuthority> new_command_authority(AccessManifests manifests,
                                                        AccessTables tables) {
  return std::make_shared<CommandAuthority>(std::move(manifests), std::move(tables));
}

std::optional<std::vector<CommandGrant>> resolve_command_access(const CommandAuthority& authority,
                                                                std::string_view key,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const CallerOrigin& origin) {
  std::lock_guard guard(authority.lock_);
  return resolve(authority.tables_, key, window_label, webview_label, origin);
}

bool has_application_manifest(const CommandAuthority& authority) {
  std::lock_guard guard(authority.lock_);
  return authority.manifests_.contains(APPLICATION_MANIFEST_KEY);
}

AccessDecision decide_command_access(const CommandAuthority& authority, std::string_view key,
                                     std::string_view window_label, std::string_view webview_label,
                                     const CallerOrigin& origin,
                                     std::string_view channel_fetch_key) {
  bool needs_grant = false;
  std::optional<std::vector<CommandGrant>> grants;
  {
    // Held for the manifest query and the resolution only, never while a command runs.
    std::lock_guard guard(authority.lock_);
    needs_grant = key.starts_with(PLUGIN_KEY_PREFIX) ||
                  authority.manifests_.contains(APPLICATION_MANIFEST_KEY);
    if (needs_grant) grants = resolve(authority.tables_, key, window_label, webview_label, origin);
  }
  if (grants) return *std::move(grants);
  if (!needs_grant || key == channel_fetch_key) return std::vector<CommandGrant>{};
  return std::unexpected("Command " + std::string(key) + " not allowed by ACL");
}

}  // namespace hostkit
