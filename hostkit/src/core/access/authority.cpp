// The command authority: resolution of a call against the tables, and the decision.
#include <algorithm>

#include "hostkit/access.hpp"

namespace hostkit {
namespace {

constexpr std::string_view PLUGIN_KEY_PREFIX = "plugin:";
// A key with more allowed records than bits in a set's mask gets a new set on every call.
constexpr std::size_t MASKED_RECORDS = 64;
// Sets of one key kept for handing out again; a key's records fit calls in few ways (one
// per kind of caller and web view), and past this a call gets a new set of its own.
constexpr std::size_t KEPT_SETS = 16;

struct Call {
  std::string_view window_label;
  std::string_view webview_label;
  const CallerOrigin& caller;
};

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

bool grant_fits(const CommandGrant& grant, const Call& call) {
  // Web-view patterns are tried before window patterns.
  return origin_fits(grant.origin, call.caller) &&
         (any_label_matches(grant.webview_labels, call.webview_label) ||
          any_label_matches(grant.window_labels, call.window_label));
}

bool any_fits(const std::vector<CommandGrant>* records, const Call& call) {
  return records != nullptr && std::ranges::any_of(*records, [&](const CommandGrant& grant) {
           return grant_fits(grant, call);
         });
}

// A new set of the records that fit, or null when none does.
SharedGrants new_fitting_set(const std::vector<CommandGrant>& records, const Call& call) {
  auto fitting = std::make_shared<std::vector<CommandGrant>>();
  for (const CommandGrant& grant : records) {
    if (grant_fits(grant, call)) fitting->push_back(grant);
  }
  if (fitting->empty()) return nullptr;
  return fitting;
}

// Whether two records fit the same calls: the same origin and the same label patterns.
bool fit_alike(const CommandGrant& a, const CommandGrant& b) {
  auto pattern = [](const GrantOrigin& origin) -> const UrlPattern* {
    const auto* remote = std::get_if<RemoteGrantOrigin>(&origin);
    return remote != nullptr ? remote->pattern.get() : nullptr;
  };
  auto texts_equal = [](const std::vector<LabelPattern>& x, const std::vector<LabelPattern>& y) {
    return std::ranges::equal(x, y, {}, &LabelPattern::text, &LabelPattern::text);
  };
  const UrlPattern* a_pattern = pattern(a.origin);
  const UrlPattern* b_pattern = pattern(b.origin);
  // Equal pattern texts compile to equal patterns; a remote origin without one fits nothing.
  bool same_origin = a.origin.index() == b.origin.index() &&
                     (a_pattern == b_pattern ||
                      (a_pattern && b_pattern && a_pattern->text() == b_pattern->text()));
  return same_origin && texts_equal(a.window_labels, b.window_labels) &&
         texts_equal(a.webview_labels, b.webview_labels);
}

// The records grouped by fit_alike, for tables whose records fit in a mask.
std::vector<std::pair<const CommandGrant*, std::uint64_t>> alike_records(
    const std::vector<CommandGrant>& records) {
  std::vector<std::pair<const CommandGrant*, std::uint64_t>> groups;
  if (records.size() > MASKED_RECORDS) return groups;
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto group = std::ranges::find_if(
        groups, [&](const auto& entry) { return fit_alike(*entry.first, records[i]); });
    if (group == groups.end()) {
      groups.emplace_back(&records[i], std::uint64_t{1} << i);
    } else {
      group->second |= std::uint64_t{1} << i;
    }
  }
  return groups;
}

// The allowed records that fit, as a set handed out before when there is one.
SharedGrants fitting_set(CommandAuthority::KeyRecords& key, const Call& call) {
  if (key.alike.empty()) return new_fitting_set(*key.allowed, call);
  std::uint64_t mask = 0;
  for (const auto& [record, bits] : key.alike) {
    if (grant_fits(*record, call)) mask |= bits;
  }
  if (mask == 0) return nullptr;
  for (const auto& [bits, set] : key.handed_out) {
    if (bits == mask) return set;
  }
  SharedGrants set = new_fitting_set(*key.allowed, call);
  if (key.handed_out.size() < KEPT_SETS) key.handed_out.emplace_back(mask, set);
  return set;
}

}  // namespace

CommandAuthority::CommandAuthority(AccessManifests manifests, AccessTables tables)
    : manifests_(std::move(manifests)),
      tables_(std::move(tables)),
      application_manifest_(manifests_.contains(APPLICATION_MANIFEST_KEY)) {
  for (const auto& [key, records] : tables_.allowed) {
    keys_[key].allowed = &records;
    keys_[key].alike = alike_records(records);
  }
  for (const auto& [key, records] : tables_.denied) keys_[key].denied = &records;
}

GrantOrigin remote_grant_origin(UrlPattern pattern) {
  std::string text = pattern.text();
  return RemoteGrantOrigin{std::move(text), std::make_shared<const UrlPattern>(std::move(pattern))};
}

std::shared_ptr<CommandAuthority> new_command_authority(AccessManifests manifests,
                                                        AccessTables tables) {
  return std::make_shared<CommandAuthority>(std::move(manifests), std::move(tables));
}

SharedGrants resolve_command_access(const CommandAuthority& authority, std::string_view key,
                                    std::string_view window_label, std::string_view webview_label,
                                    const CallerOrigin& origin) {
  std::lock_guard guard(authority.lock_);
  auto entry = authority.keys_.find(key);
  if (entry == authority.keys_.end()) return nullptr;
  CommandAuthority::KeyRecords& records = entry->second;
  const Call call{window_label, webview_label, origin};
  if (any_fits(records.denied, call) || records.allowed == nullptr) return nullptr;
  return fitting_set(records, call);
}

bool has_application_manifest(const CommandAuthority& authority) {
  return authority.application_manifest_;
}

AccessDecision decide_command_access(const CommandAuthority& authority, std::string_view key,
                                     std::string_view window_label, std::string_view webview_label,
                                     const CallerOrigin& origin,
                                     std::string_view channel_fetch_key) {
  bool needs_grant = key.starts_with(PLUGIN_KEY_PREFIX) || authority.application_manifest_;
  // The resolution holds the lock, never a command that runs.
  SharedGrants grants;
  if (needs_grant)
    grants = resolve_command_access(authority, key, window_label, webview_label, origin);
  if (grants) return GrantList(std::move(grants));
  if (!needs_grant || key == channel_fetch_key) return GrantList();
  return std::unexpected("Command " + std::string(key) + " not allowed by ACL");
}

}  // namespace hostkit
