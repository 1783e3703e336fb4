/*
 * Builds the command grant table that says which commands page scripts in window "main" may call,
 * and wraps it into the access tables an authority is made from. GRANT_GROUPS lists each group's
 * granted commands, each with a grant count. build_command_grants turns every listed command into
 * the key "plugin:<group>|<command>". For each grant it adds two records: a local one, then a
 * remote one limited to the maker's HTTPS pages. main_window_grant gives each record its own
 * compiled window label pattern, and form_access_tables sets the finished table as the allowed
 * table, with nothing denied and no scopes.
 */
#include "access/grants.hpp"

#include <initializer_list>
#include <string>
#include <vector>

#include "main_window.hpp"

namespace quorvane {
namespace {

// A granted command and how many grants it has; each grant is a local record followed by
// a remote record.
struct GrantedCommand {
  // The part of the key after the "|", written with underscores as it appears in the key.
  std::string_view command;
  // The number of local/remote record pairs to emit. For example, "theme" with 3 yields six
  // records: local, remote, local, remote, local, remote.
  int grants;
};

struct GrantGroup {
  std::string_view group;                          // the key's part after "plugin:"
  std::initializer_list<GrantedCommand> commands;  // in key order
};

// In key order. Commands of a manifest that are left out here have no grant and are
// refused for every caller.
const GrantGroup GRANT_GROUPS[] = {
    {"app", {{"name", 2}, {"runtime_version", 2}, {"version", 2}}},
    {"dialog", {{"ask", 1}, {"confirm", 1}, {"message", 1}, {"open", 1}, {"save", 1}}},
    {"event", {{"emit", 2}, {"emit_to", 2}, {"listen", 2}, {"unlisten", 2}}},
    {"global-shortcut", {{"is_registered", 1}, {"register", 1}, {"unregister", 1}}},
    {"image", {{"from_bytes", 2}, {"from_path", 2}, {"new", 2}, {"rgba", 2}, {"size", 2}}},
    {"menu",
     {{"append", 2},
      {"create_default", 2},
      {"get", 2},
      {"insert", 2},
      {"is_checked", 2},
      {"is_enabled", 2},
      {"items", 2},
      {"new", 2},
      {"popup", 2},
      {"prepend", 2},
      {"remove", 2},
      {"remove_at", 2},
      {"set_accelerator", 2},
      {"set_as_app_menu", 2},
      {"set_as_help_menu_for_nsapp", 2},
      {"set_as_window_menu", 2},
      {"set_as_windows_menu_for_nsapp", 2},
      {"set_checked", 2},
      {"set_enabled", 2},
      {"set_icon", 2},
      {"set_text", 2},
      {"text", 2}}},
    {"notification",
     {{"batch", 1},
      {"cancel", 1},
      {"check_permissions", 1},
      {"create_channel", 1},
      {"delete_channel", 1},
      {"get_active", 1},
      {"get_pending", 1},
      {"is_permission_granted", 1},
      {"list_channels", 1},
      {"notify", 1},
      {"permission_state", 1},
      {"register_action_types", 1},
      {"register_listener", 1},
      {"remove_active", 1},
      {"request_permission", 1},
      {"show", 1}}},
    {"path",
     {{"basename", 2},
      {"dirname", 2},
      {"extname", 2},
      {"is_absolute", 2},
      {"join", 2},
      {"normalize", 2},
      {"resolve", 2},
      {"resolve_directory", 2}}},
    {"positioner", {{"move_window", 1}}},
    {"resources", {{"close", 2}}},
    {"shell", {{"open", 2}}},
    {"tray",
     {{"get_by_id", 2},
      {"new", 2},
      {"remove_by_id", 2},
      {"set_icon", 2},
      {"set_icon_as_template", 2},
      {"set_menu", 2},
      {"set_show_menu_on_left_click", 2},
      {"set_temp_dir_path", 2},
      {"set_title", 2},
      {"set_tooltip", 2},
      {"set_visible", 2}}},
    {"webview", {{"internal_toggle_devtools", 1}, {"webview_position", 1}, {"webview_size", 1}}},
    {"window",
     {{"available_monitors", 2},
      {"current_monitor", 2},
      {"cursor_position", 2},
      {"inner_position", 2},
      {"inner_size", 2},
      {"internal_toggle_maximize", 2},
      {"is_closable", 2},
      {"is_decorated", 2},
      {"is_focused", 2},
      {"is_fullscreen", 2},
      {"is_maximizable", 2},
      {"is_maximized", 2},
      {"is_minimizable", 2},
      {"is_minimized", 2},
      {"is_resizable", 2},
      {"is_visible", 2},
      {"monitor_from_point", 2},
      {"outer_position", 2},
      {"outer_size", 2},
      {"primary_monitor", 2},
      {"scale_factor", 2},
      {"set_title", 1},
      {"theme", 3},
      {"title", 2}}},
};

// A record for window "main" with the given origin; every record compiles its own pattern.
hostkit::Result<hostkit::CommandGrant> main_window_grant(hostkit::GrantOrigin origin) {
  // This is compiled again on every call, so each record holds its own pattern object rather than
  // sharing one.
  auto window = hostkit::compile_label_pattern(MAIN_WINDOW_LABEL);
  // The label error is passed up unchanged, and build_command_grants returns it at once.
  if (!window) return std::unexpected(std::move(window.error()));
  return hostkit::CommandGrant{
      .scope_id = std::nullopt,
      .window_labels = {*std::move(window)},
      .webview_labels = {},
      .origin = std::move(origin),
  };
}

}  // namespace

// Any failing label or URL pattern ends the build at once, so a partly filled table is never
// returned.
hostkit::Result<hostkit::CommandGrants> build_command_grants(std::string_view maker_host) {
  // The maker's HTTPS pages: that host exactly, any path.
  const std::string remote_pattern = "https://" + std::string(maker_host) + "/*";
  hostkit::CommandGrants grants;
  for (const GrantGroup& group : GRANT_GROUPS) {
    for (const GrantedCommand& granted : group.commands) {
      // For group "window" and command "inner_size" this gives "plugin:window|inner_size", the
      // granted key the access benchmark resolves.
      std::string key = "plugin:" + std::string(group.group) + "|" + std::string(granted.command);
      std::vector<hostkit::CommandGrant> records;
      // Each pass pushes one local record and then one remote record, so a count of 2 leaves four
      // records in the order local, remote, local, remote.
      for (int i = 0; i < granted.grants; ++i) {
        auto local = main_window_grant(hostkit::LocalGrantOrigin{});
        if (!local) return std::unexpected(std::move(local.error()));
        records.push_back(*std::move(local));

        // The pattern is parsed again for every remote record because each parsed pattern is moved
        // into its record on the next lines.
        auto pattern = hostkit::parse_url_pattern(remote_pattern);
        if (!pattern) return std::unexpected(std::move(pattern.error()));
        auto remote = main_window_grant(hostkit::remote_grant_origin(*std::move(pattern)));
        if (!remote) return std::unexpected(std::move(remote.error()));
        records.push_back(*std::move(remote));
      }
      // The records keep the order they were pushed in.
      grants.emplace(std::move(key), std::move(records));
    }
  }
  return grants;
}

// Takes the grants by value and moves them into the allowed table, so the caller's table is
// consumed. Denied commands and both scope tables stay empty, so these grant records are the only
// entries the tables hold.
hostkit::AccessTables form_access_tables(hostkit::CommandGrants grants) {
  return hostkit::AccessTables{
      .allowed = std::move(grants),
      .denied = {},
      .command_scopes = {},
      .global_scopes = {},
  };
}

}  // namespace quorvane
