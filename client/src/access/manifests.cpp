/*
 * Builds the access manifests, one per group name. Each manifest holds an allow permission and a
 * deny permission for every command, a default permission set that names some of those
 * permissions, and, for "shell" only, a parsed JSON scope schema. MANIFEST_TEXTS holds the data as
 * written. build_access_manifests walks it once in array order, derives every permission from its
 * command through permission_for, and stores each manifest under its name. The function reads only
 * constant data, so each call builds an equal, independent result; the access benchmark calls it
 * whenever it builds an authority.
 */
#include "access/manifests.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {
namespace {

// One manifest as written: its commands in key order and its default set. Every command
// gets its allow and deny permission by the command rule (permission_for).
struct ManifestText {
  // The manifest's key in the result, for example "core:window" or "dialog".
  std::string_view name;
  // The commands as spelled in calls, with underscores. Each one yields two permissions: allow and
  // deny.
  std::initializer_list<std::string_view> commands;
  // This text is copied as it stands into the default set's description; several manifests share
  // one constant.
  std::string_view default_set_description;
  // Permission identifiers in dashed form, such as "allow-runtime-version" for the command
  // runtime_version. They are copied in this order, which need not follow the command order.
  // "global-shortcut" has none, so its default set is empty.
  std::initializer_list<std::string_view> default_set_members;  // in their stored order
  // Raw JSON text, parsed only when present; every manifest except "shell" leaves it as nullopt.
  std::optional<std::string_view> scope_schema;
};

// Shared by all nine "core:" manifests as their default set description.
constexpr std::string_view CORE_DEFAULT_SET = "Default permissions for the plugin.";

// The default set description for "dialog", including its line breaks and trailing blank lines,
// which are kept as written.
constexpr std::string_view DIALOG_DEFAULT_SET =
    "This permission set configures the types of dialogs\n"
    "available from the dialog plugin.\n"
    "\n"
    "#### Granted Permissions\n"
    "\n"
    "All dialog types are enabled.\n"
    "\n"
    "\n";

// The default set description for "global-shortcut", whose member list below is empty.
constexpr std::string_view GLOBAL_SHORTCUT_DEFAULT_SET =
    "No features are enabled by default, as we believe\n"
    "the shortcuts can be inherently dangerous and it is\n"
    "application specific if specific shortcuts should be\n"
    "registered or unregistered.\n";

// The default set description for "notification".
constexpr std::string_view NOTIFICATION_DEFAULT_SET =
    "This permission set configures which\n"
    "notification features are by default exposed.\n"
    "\n"
    "#### Granted Permissions\n"
    "\n"
    "It allows all notification related features.\n"
    "\n";

// The default set description for "shell", whose only default member is "allow-open".
constexpr std::string_view SHELL_DEFAULT_SET =
    "This permission set configures which\n"
    "shell functionality is exposed by default.\n"
    "\n"
    "#### Granted Permissions\n"
    "\n"
    "It allows to use the `open` functionality without any specific\n"
    "scope pre-configured. It will allow opening `http(s)://`,\n"
    "`tel:` and `mailto:` links.\n";

// One allowed shell command: a named program and the arguments page script may pass.
constexpr std::string_view SHELL_SCOPE_SCHEMA = R"json({
  "$schema": "http://json-schema.org/draft-07/schema#",
  "definitions": {
    "ShellAllowedArg": {
      "anyOf": [
        {
          "description": "A non-configurable argument that is passed to the command in the order it was specified.",
          "type": "string"
        },
        {
          "additionalProperties": false,
          "description": "A variable that is set while calling the command from the webview API.",
          "properties": {
            "raw": {
              "default": false,
              "description": "Marks the validator as a raw regex, meaning the plugin should not make any modification at runtime.\n\nThis means the regex will not match on the entire string by default, which might be exploited if your regex allow unexpected input to be considered valid. When using this option, make sure your regex is correct.",
              "type": "boolean"
            },
            "validator": {
              "description": "[regex] validator to require passed values to conform to an expected input.\n\nThis will require the argument value passed to this variable to match the `validator` regex before it will be executed.\n\nThe regex string is by default surrounded by `^...$` to match the full string. For example the `https?://\\w+` regex would be registered as `^https?://\\w+$`.\n\n[regex]: https://www.regular-expressions.info/refquick.html",
              "type": "string"
            }
          },
          "required": ["validator"],
          "type": "object"
        }
      ],
      "description": "A command argument allowed to be executed by the webview API."
    },
    "ShellAllowedArgs": {
      "anyOf": [
        {
          "description": "Use a simple boolean to allow all or disable all arguments to this command configuration.",
          "type": "boolean"
        },
        {
          "description": "A specific set of [`ShellAllowedArg`] that are valid to call for the command configuration.",
          "items": {"$ref": "#/definitions/ShellAllowedArg"},
          "type": "array"
        }
      ],
      "description": "A set of command arguments allowed to be executed by the webview API.\n\nA value of `true` will allow any arguments to be passed to the command. `false` will disable all arguments. A list of [`ShellAllowedArg`] will set those arguments as the only valid arguments to be passed to the attached command configuration."
    }
  },
  "description": "A command allowed to be executed by the webview API.",
  "properties": {
    "args": {
      "allOf": [{"$ref": "#/definitions/ShellAllowedArgs"}],
      "description": "The allowed arguments for the command execution."
    },
    "cmd": {
      "description": "The command name. It can start with a variable that resolves to a system base directory. The variables are: `$AUDIO`, `$CACHE`, `$CONFIG`, `$DATA`, `$LOCALDATA`, `$DESKTOP`, `$DOCUMENT`, `$DOWNLOAD`, `$EXE`, `$FONT`, `$HOME`, `$PICTURE`, `$PUBLIC`, `$RUNTIME`, `$TEMPLATE`, `$VIDEO`, `$RESOURCE`, `$APP`, `$LOG`, `$TEMP`, `$APPCONFIG`, `$APPDATA`, `$APPLOCALDATA`, `$APPCACHE`, `$APPLOG`.",
      "type": "string"
    },
    "name": {
      "description": "The name for this allowed shell command configuration.\n\nThis name will be used inside of the webview API to call this command along with any specified arguments.",
      "type": "string"
    },
    "sidecar": {
      "description": "If this command is a sidecar command.",
      "type": "boolean"
    }
  },
  "required": ["args", "cmd", "name", "sidecar"],
  "title": "Entry",
  "type": "object"
})json";

// In key order of the manifest names.
const ManifestText MANIFEST_TEXTS[] = {
    {"core:app",
     {"app_hide", "app_show", "default_window_icon", "name", "runtime_version", "version"},
     CORE_DEFAULT_SET,
     {"allow-version", "allow-name", "allow-runtime-version"},
     std::nullopt},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     CORE_DEFAULT_SET,
     {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"},
     std::nullopt},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     CORE_DEFAULT_SET,
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"},
     std::nullopt},
    {"core:menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"},
     CORE_DEFAULT_SET,
     {"allow-new",
      "allow-append",
      "allow-prepend",
      "allow-insert",
      "allow-remove",
      "allow-remove-at",
      "allow-items",
      "allow-get",
      "allow-popup",
      "allow-create-default",
      "allow-set-as-app-menu",
      "allow-set-as-window-menu",
      "allow-text",
      "allow-set-text",
      "allow-is-enabled",
      "allow-set-enabled",
      "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp",
      "allow-set-as-help-menu-for-nsapp",
      "allow-is-checked",
      "allow-set-checked",
      "allow-set-icon"},
     std::nullopt},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     CORE_DEFAULT_SET,
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
      "allow-extname", "allow-basename", "allow-is-absolute"},
     std::nullopt},
    {"core:resources", {"close"}, CORE_DEFAULT_SET, {"allow-close"}, std::nullopt},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"},
     CORE_DEFAULT_SET,
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
      "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
      "allow-set-icon-as-template", "allow-set-show-menu-on-left-click"},
     std::nullopt},
    {"core:webview",
     {"create_webview", "create_webview_window", "internal_toggle_devtools", "print", "reparent",
      "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom",
      "webview_close", "webview_position", "webview_size"},
     CORE_DEFAULT_SET,
     {"allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"},
     std::nullopt},
    {"core:window",
     {"available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_closable",
      "is_decorated",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_focus",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize"},
     CORE_DEFAULT_SET,
     {"allow-scale-factor",
      "allow-inner-position",
      "allow-outer-position",
      "allow-inner-size",
      "allow-outer-size",
      "allow-is-fullscreen",
      "allow-is-minimized",
      "allow-is-maximized",
      "allow-is-focused",
      "allow-is-decorated",
      "allow-is-resizable",
      "allow-is-maximizable",
      "allow-is-minimizable",
      "allow-is-closable",
      "allow-is-visible",
      "allow-title",
      "allow-current-monitor",
      "allow-primary-monitor",
      "allow-monitor-from-point",
      "allow-available-monitors",
      "allow-cursor-position",
      "allow-theme",
      "allow-internal-toggle-maximize"},
     std::nullopt},
    {"dialog",
     {"ask", "confirm", "message", "open", "save"},
     DIALOG_DEFAULT_SET,
     {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"},
     std::nullopt},
    {"global-shortcut",
     {"is_registered", "register", "register_all", "unregister", "unregister_all"},
     GLOBAL_SHORTCUT_DEFAULT_SET,
     {},
     std::nullopt},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
     NOTIFICATION_DEFAULT_SET,
     {"allow-is-permission-granted", "allow-request-permission", "allow-notify",
      "allow-register-action-types", "allow-register-listener", "allow-cancel", "allow-get-pending",
      "allow-remove-active", "allow-get-active", "allow-check-permissions", "allow-show",
      "allow-batch", "allow-list-channels", "allow-delete-channel", "allow-create-channel",
      "allow-permission-state"},
     std::nullopt},
    {"positioner",
     {"move_window"},
     "Allows the move_window command",
     {"allow-move-window"},
     std::nullopt},
    {"shell",
     {"execute", "kill", "open", "spawn", "stdin_write"},
     SHELL_DEFAULT_SET,
     {"allow-open"},
     SHELL_SCOPE_SCHEMA},
};

// Selects which of the two permissions permission_for builds for a command.
enum class Direction { allow, deny };

// The command rule: "allow-"/"deny-" and the command with dashes, a fixed description, and
// the command in exactly one of the two lists.
hostkit::AccessPermission permission_for(std::string_view command, Direction direction) {
  // Only the identifier uses the dashed form; the description and the command lists keep the
  // original underscores.
  std::string dashed(command);
  for (char& c : dashed) {
    if (c == '_') c = '-';
  }
  // For example, command "remove_at" with allow gives identifier "allow-remove-at", description
  // "Enables the remove_at command without any pre-configured scope.", and allowed_commands
  // {"remove_at"}. With deny it gives "deny-remove-at", "Denies the remove_at command …", and
  // denied_commands {"remove_at"}.
  bool allow = direction == Direction::allow;
  hostkit::AccessPermission permission;
  // This identifier is also the permission's key in its manifest, so the "allow-" and "deny-"
  // prefixes keep the two permissions of one command apart.
  permission.identifier = (allow ? "allow-" : "deny-") + dashed;
  permission.description = (allow ? "Enables the " : "Denies the ") + std::string(command) +
                           " command without any pre-configured scope.";
  (allow ? permission.allowed_commands : permission.denied_commands).emplace_back(command);
  // The other list is left empty, so each permission names exactly one command in exactly one
  // direction.
  return permission;
}

}  // namespace

// No input is taken; the result depends only on MANIFEST_TEXTS and the command rule.
hostkit::AccessManifests build_access_manifests() {
  hostkit::AccessManifests manifests;
  // Walks the manifests in array order, building each manifest fully before storing it.
  for (const ManifestText& text : MANIFEST_TEXTS) {
    hostkit::AccessManifest manifest;
    // The default set always uses the identifier "default". Its members are copied in their stored
    // order and are not checked against the permissions built below.
    manifest.default_set = hostkit::AccessPermissionSet{
        .identifier = "default",
        .description = std::string(text.default_set_description),
        .members = {text.default_set_members.begin(), text.default_set_members.end()},
    };
    // All allow permissions are added first, then all deny permissions. A manifest with n commands
    // ends up with 2n permissions; for example, "core:resources" with its single command "close"
    // gets "allow-close" and "deny-close".
    for (Direction direction : {Direction::allow, Direction::deny}) {
      for (std::string_view command : text.commands) {
        // Built fresh for each command and direction, then moved into the map.
        hostkit::AccessPermission permission = permission_for(command, direction);
        // The key is copied out before the permission is moved in the same call, so the map key
        // does not read from an object that is being moved from.
        std::string key = permission.identifier;
        // Identifiers are distinct within a manifest when its command names are distinct, because
        // they come from the command and its direction.
        manifest.permissions.emplace(std::move(key), std::move(permission));
      }
    }
    // Only "shell" has schema text. nlohmann::json::parse throws on malformed text, so a bad
    // schema would make the whole call throw rather than return.
    if (text.scope_schema) manifest.scope_schema = nlohmann::json::parse(*text.scope_schema);
    // The manifest is stored under its name, such as "core:app"; the fourteen names in
    // MANIFEST_TEXTS are distinct.
    manifests.emplace(std::string(text.name), std::move(manifest));
  }
  // The result holds one manifest for each entry of MANIFEST_TEXTS.
  return manifests;
}

}  // namespace quorvane
