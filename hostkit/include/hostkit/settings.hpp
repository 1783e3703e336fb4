// The compiled-in configuration an application hands to the framework.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit/error.hpp"
#include "hostkit/url.hpp"

namespace hostkit {

// Where a window starts: an external URL or a path among the built-in page assets.
struct ExternalUrl {
  Url url;
};
struct BuiltInPath {
  std::string path;
};
using StartUrl = std::variant<ExternalUrl, BuiltInPath>;

// The URL text of an external start URL, or the path text of a built-in one.
std::string start_url_text(const StartUrl& start);

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct WindowSettings {
  std::string label;
  StartUrl start_url;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  bool shadow = true;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
  bool incognito = false;
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool drag_drop_enabled = true;
  std::optional<std::string> parent;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  bool global_script_api = true;
  bool macos_private_api = false;
  bool windows_menu_shortcuts = false;
  SecuritySettings security;
  std::string frontend_dist;
  std::optional<Url> dev_url;
  std::vector<std::string> bundle_icons;
  // Settings per plugin name; a plugin that is absent runs with its defaults.
  std::map<std::string, nlohmann::json> plugin_settings;
};

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const Version&, const Version&) = default;
};

// Semantic-version text such as "1.2.5" or "1.0.0-beta.1+exp".
Result<Version> parse_version(std::string_view text);
std::string version_text(const Version& version);

struct AppIdentity {
  std::string name;
  Version version;
  std::string authors;
  std::string description;
  std::string short_name;
};

// A raw image: rows from the top, four bytes a pixel (red, green, blue, alpha), straight
// alpha. The pixels are borrowed from read-only data that outlives the application.
struct IconBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

}  // namespace hostkit
