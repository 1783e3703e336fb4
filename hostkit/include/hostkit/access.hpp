// The access model of the command bridge: permission manifests, command grants and the
// authority that decides which calls pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit/error.hpp"
#include "hostkit/url.hpp"

namespace hostkit {

// ---- Permission manifests: the catalogue of commands page scripts can address ----

// Every map of the access data is ordered by plain byte order of its keys (std::string
// compares its characters as unsigned bytes), and looked up by any string view.
template <class T>
using ByteOrderedMap = std::map<std::string, T, std::less<>>;

struct AccessPermission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> allowed_scope;
  std::optional<std::vector<nlohmann::json>> denied_scope;
  // Kept for the shape of the record; nothing fills or reads them.
  std::optional<std::vector<std::uint8_t>> target_codes;
  std::uint64_t revision = 0;
};

struct AccessPermissionSet {
  std::string identifier;
  std::string description;
  // Identifiers of permissions of the same manifest, in their stored order.
  std::vector<std::string> members;
};

struct AccessManifest {
  std::optional<AccessPermissionSet> default_set;
  ByteOrderedMap<AccessPermission> permissions;
  ByteOrderedMap<AccessPermissionSet> other_sets;
  // A JSON Schema of one plugin-wide scope entry.
  std::optional<nlohmann::json> scope_schema;
};

using AccessManifests = ByteOrderedMap<AccessManifest>;

// The reserved manifest name under which an application would keep its own command
// permissions; when present, every call needs a grant.
inline constexpr std::string_view APPLICATION_MANIFEST_KEY = "__app-acl__";

// ---- Patterns ----

// A text in which "*" matches any run of characters, "?" exactly one UTF-8 character and
// every other byte itself; the whole subject must match. Its form is found once, when it is
// made, so that the usual texts (a literal, "*" alone, a literal and then "*") match
// without the general walk.
class WildcardText {
 public:
  WildcardText() = default;
  explicit WildcardText(std::string text);
  const std::string& text() const { return text_; }
  bool matches(std::string_view subject) const {
    switch (form_) {
      case Form::literal:
        return subject == text_;
      case Form::anything:
        return true;
      case Form::prefix:
        return subject.starts_with(std::string_view(text_).substr(0, literal_size_));
      case Form::general:
        break;
    }
    return matches_in_general(subject);
  }

 private:
  enum class Form : std::uint8_t { literal, anything, prefix, general };
  bool matches_in_general(std::string_view subject) const;
  std::string text_;
  Form form_ = Form::literal;
  // For a prefix: the length of the literal before the stars.
  std::size_t literal_size_ = 0;
};

// A window or web-view label pattern: "*" matches any run of characters, "?" exactly one,
// every other character itself; the whole label must match.
class LabelPattern {
 public:
  const std::string& text() const { return text_.text(); }

 private:
  friend Result<LabelPattern> compile_label_pattern(std::string_view text);
  friend bool label_pattern_matches(const LabelPattern& pattern, std::string_view label);
  WildcardText text_;
};

Result<LabelPattern> compile_label_pattern(std::string_view text);
bool label_pattern_matches(const LabelPattern& pattern, std::string_view label);

// A URL pattern in the constructor-string form of the URL Pattern standard, limited to
// literal text and "*" wildcards in each component. Each component is kept in its
// normalised pattern form; "*" alone matches anything.
class UrlPattern {
 public:
  const std::string& text() const { return text_; }
  const std::string& protocol() const { return protocol_.text(); }
  const std::string& username() const { return username_.text(); }
  const std::string& password() const { return password_.text(); }
  const std::string& hostname() const { return hostname_.text(); }
  // Empty: only the scheme's default port (or none) matches.
  const std::string& port() const { return port_.text(); }
  const std::string& pathname() const { return pathname_.text(); }
  const std::string& search() const { return search_.text(); }
  const std::string& hash() const { return hash_.text(); }

 private:
  friend Result<UrlPattern> parse_url_pattern(std::string_view text);
  friend bool url_pattern_matches(const UrlPattern& pattern, const Url& url);
  std::string text_;
  WildcardText protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

// Anything outside the supported syntax (groups, named parts, modifiers, escapes,
// credentials, relative patterns) is an error, never a wider pattern.
Result<UrlPattern> parse_url_pattern(std::string_view text);
bool url_pattern_matches(const UrlPattern& pattern, const Url& url);

// ---- Command grants and the tables ----

// Who may call a granted command: built-in content, or pages whose address matches a URL
// pattern. Copies of a remote origin share its compiled pattern.
struct LocalGrantOrigin {};
struct RemoteGrantOrigin {
  std::string pattern_text;
  std::shared_ptr<const UrlPattern> pattern;
};
using GrantOrigin = std::variant<LocalGrantOrigin, RemoteGrantOrigin>;

GrantOrigin remote_grant_origin(UrlPattern pattern);

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<LabelPattern> window_labels;
  std::vector<LabelPattern> webview_labels;
  GrantOrigin origin;
};

using CommandGrants = ByteOrderedMap<std::vector<CommandGrant>>;
using ScopeValues = std::vector<nlohmann::json>;

struct AccessTables {
  CommandGrants allowed;
  CommandGrants denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  ByteOrderedMap<ScopeValues> global_scopes;
};

// ---- The caller of a bridge call ----

struct LocalCaller {};
struct RemoteCaller {
  Url address;
};
using CallerOrigin = std::variant<LocalCaller, RemoteCaller>;

// The caller's address of a call sent as an HTTP-style request: its Origin header, which
// names scheme, host and port. The errors are the texts the page's call fails with.
std::expected<Url, std::string> caller_address_from_origin_header(
    std::optional<std::string_view> origin_header);

// The caller's address of a call sent as a posted message: the calling document's address.
std::expected<Url, std::string> caller_address_from_document(std::string_view document_address);

// Where the backend serves built-in content, and the custom protocols it registered.
struct LocalContent {
  Url address;
  std::vector<std::string> custom_protocols;
};

// Local when the address has the scheme and host of the local address (any port), or that
// scheme and a host "<protocol>.<domain>" for a registered custom protocol, where <domain>
// is the local host without its first label (the local host itself when it has one label).
CallerOrigin caller_origin(Url address, const LocalContent& local);

// ---- The authority ----

// The grants that fit a call, in table order. The authority builds each distinct set of a
// key's grants once and hands out shared copies, so that a call allocates nothing.
using SharedGrants = std::shared_ptr<const std::vector<CommandGrant>>;

// The grants that go with a call to its command; empty when the call needs none.
class GrantList {
 public:
  GrantList() = default;
  explicit GrantList(SharedGrants records) : records_(std::move(records)) {}

  std::size_t size() const { return records_ ? records_->size() : 0; }
  bool empty() const { return size() == 0; }
  const CommandGrant* begin() const { return records_ ? records_->data() : nullptr; }
  const CommandGrant* end() const { return begin() + size(); }

 private:
  SharedGrants records_;
};

// Passed, with the fitting grants that go with the call to its command, or refused with
// the error text the page's call fails with.
using AccessDecision = std::expected<GrantList, std::string>;

// Holds the manifests and the tables unchanged for the life of the application, behind one
// lock that is held only while a call is resolved.
class CommandAuthority {
 public:
  CommandAuthority(AccessManifests manifests, AccessTables tables);

  // What the tables hold for one key, found once when the authority is made.
  struct KeyRecords {
    const std::vector<CommandGrant>* allowed = nullptr;
    const std::vector<CommandGrant>* denied = nullptr;
    // The allowed records that fit the same calls, as one of them and the bits of all
    // (record i is bit i); empty when there are more records than bits.
    std::vector<std::pair<const CommandGrant*, std::uint64_t>> alike;
    // The sets of fitting allowed records handed out so far, by their bits. Touched under
    // the lock only.
    std::vector<std::pair<std::uint64_t, SharedGrants>> handed_out;
  };

 private:
  friend SharedGrants resolve_command_access(const CommandAuthority& authority,
                                             std::string_view key, std::string_view window_label,
                                             std::string_view webview_label,
                                             const CallerOrigin& origin);
  friend bool has_application_manifest(const CommandAuthority& authority);
  friend AccessDecision decide_command_access(const CommandAuthority& authority,
                                              std::string_view key, std::string_view window_label,
                                              std::string_view webview_label,
                                              const CallerOrigin& origin,
                                              std::string_view channel_fetch_key);

  mutable std::mutex lock_;
  const AccessManifests manifests_;
  const AccessTables tables_;
  const bool application_manifest_;
  // By key, into tables_.
  mutable std::unordered_map<std::string_view, KeyRecords> keys_;
};

std::shared_ptr<CommandAuthority> new_command_authority(AccessManifests manifests,
                                                        AccessTables tables);

// The grants of `key` that fit the call, in table order, or null when none does. A fitting
// grant of the denied table refuses the call whatever the allowed table holds.
SharedGrants resolve_command_access(const CommandAuthority& authority, std::string_view key,
                                    std::string_view window_label, std::string_view webview_label,
                                    const CallerOrigin& origin);

// Whether the manifests hold one under APPLICATION_MANIFEST_KEY.
bool has_application_manifest(const CommandAuthority& authority);

// The access decision for one call. "plugin:" keys need a fitting grant, and so does every
// key while the manifests hold an application manifest; such a call without one is refused
// unless its key is `channel_fetch_key`. Calls that need no grant pass with none.
AccessDecision decide_command_access(const CommandAuthority& authority, std::string_view key,
                                     std::string_view window_label, std::string_view webview_label,
                                     const CallerOrigin& origin,
                                     std::string_view channel_fetch_key);

}  // namespace hostkit
