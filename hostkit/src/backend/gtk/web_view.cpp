// The web view of a window: engine settings, page scripts, page-load reports, navigations,
// file drops.
#include <string>
#include <vector>

#include "bridge_transport.hpp"
#include "seam/events.hpp"
#include "web_engine.hpp"
#include "window_record.hpp"

namespace hostkit::gtk {
namespace {

// Page-load reports. STARTED and REDIRECTED belong to the previous document still, so the
// start of a page is the commit of its content. A failed load gives load-failed and then
// FINISHED while the address is still the previous one; WebKit then shows its own error page
// as a page of the failed address, which reports COMMITTED and FINISHED with that address
// like any page. So the hook sees the page the player sees.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  const char* address = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED) {
    backend::events::page_load(record.id, address ? address : "", PageLoadPhase::started);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    backend::events::page_load(record.id, address ? address : "", PageLoadPhase::finished);
  }
}

// The bridge's scheme answers calls and holds no pages: a frame sent there would end up
// blank, so the navigation is refused and the frame keeps its page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  char* scheme = address ? g_uri_parse_scheme(address) : nullptr;
  bool to_bridge = scheme && g_ascii_strcasecmp(scheme, BRIDGE_SCHEME) == 0;
  g_free(scheme);
  if (!to_bridge) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// ----- files dragged from other programs ---------------------------------------------------
// WebKit would navigate to a dropped file. Drags that come from outside the program and
// carry file addresses are taken from the engine and reported as window notices instead;
// drags inside the page stay the page's own.

constexpr char URI_LIST[] = "text/uri-list";

GtkTargetList* uri_targets() {
  static GtkTargetList* targets = [] {
    static const GtkTargetEntry entry{const_cast<char*>(URI_LIST), 0, 0};
    return gtk_target_list_new(&entry, 1);
  }();
  return targets;
}

bool is_file_drag(GtkWidget* view, GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == nullptr &&
         gtk_drag_dest_find_target(view, context, uri_targets()) != GDK_NONE;
}

PhysicalPosition physical_point(const WindowRecord& record, int x, int y) {
  int scale = window_scale(record);
  return {x * scale, y * scale};
}

void report_drag(const WindowRecord& record, FileDrop::Kind kind, std::vector<std::string> paths,
                 PhysicalPosition position) {
  backend::events::window_notice(
      record.id, FileDrop{.kind = kind, .paths = std::move(paths), .position = position});
}

void cancel_pending_leave(WindowRecord& record) {
  if (record.pending_drag_leave == 0) return;
  g_source_remove(record.pending_drag_leave);
  record.pending_drag_leave = 0;
}

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
  if (!is_file_drag(view, context)) return FALSE;
  auto& record = *static_cast<WindowRecord*>(data);
  cancel_pending_leave(record);
  if (!record.file_drag_entered) {
    // The paths come with the data; "enter" is reported when they arrive.
    record.file_drag_entered = true;
    record.file_drop_point = {x, y};
    gtk_drag_get_data(view, context, gdk_atom_intern_static_string(URI_LIST), time);
  } else {
    report_drag(record, FileDrop::Kind::over, {}, physical_point(record, x, y));
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean report_leave(gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  record.pending_drag_leave = 0;
  record.file_drag_entered = false;
  report_drag(record, FileDrop::Kind::leave, {}, {});
  return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (!record.file_drag_entered) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  // GTK also sends drag-leave just before drag-drop; a drop cancels this leave.
  if (record.pending_drag_leave == 0) record.pending_drag_leave = g_idle_add(report_leave, data);
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data) {
  if (!is_file_drag(view, context)) return FALSE;
  auto& record = *static_cast<WindowRecord*>(data);
  cancel_pending_leave(record);
  record.file_drag_dropping = true;
  record.file_drop_point = {x, y};
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string(URI_LIST), time);
  return TRUE;
}

std::vector<std::string> file_paths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  if (!is_file_drag(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  auto& record = *static_cast<WindowRecord*>(data);
  PhysicalPosition position =
      physical_point(record, record.file_drop_point.x, record.file_drop_point.y);
  if (record.file_drag_dropping) {
    record.file_drag_dropping = false;
    record.file_drag_entered = false;
    report_drag(record, FileDrop::Kind::drop, file_paths(selection), position);
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else {
    report_drag(record, FileDrop::Kind::enter, file_paths(selection), position);
  }
}

void add_page_scripts(WebKitUserContentManager* content, const std::vector<std::string>& scripts) {
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
}

}  // namespace

Result<WebKitWebView*> create_web_view(WindowRecord& record,
                                       const backend::WindowCreation& creation) {
  const WindowSettings& settings = *creation.settings;
  auto context = web_context_for(creation.profile_dir);
  if (!context) return std::unexpected(context.error());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_page_scripts(content, creation.page_scripts);
  WebKitSettings* engine_settings =
      webkit_settings_new_with_settings("enable-developer-extras", FALSE, nullptr);
  if (settings.user_agent) {
    webkit_settings_set_user_agent(engine_settings, settings.user_agent->c_str());
  }
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context, "user-content-manager", content,
                   "settings", engine_settings, "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_unref(engine_settings);
  g_object_unref(content);  // the view holds it from now on

  record.view = view;
  record.content = content;
  attach_bridge_transports(record);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &record);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  restart_ended_web_processes(record);
  if (settings.drag_drop_enabled) {
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), &record);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), &record);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &record);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &record);
  }
  return view;
}

}  // namespace hostkit::gtk
