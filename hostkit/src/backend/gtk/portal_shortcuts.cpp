// The desktop portal's GlobalShortcuts over GDBus. A portal request answers through the
// Response signal of a request object whose path the caller knows from its own handle token,
// so the signal is subscribed before the call goes out.
#include "portal_shortcuts.hpp"

#include <gio/gio.h>

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "glib_error.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::gtk::portal {
namespace {

constexpr char PORTAL[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char SHORTCUTS[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char REQUEST[] = "org.freedesktop.portal.Request";
constexpr char SESSION[] = "org.freedesktop.portal.Session";

// The codes of a request's Response: success, the player said no, anything else.
constexpr guint32 RESPONSE_SUCCESS = 0;
constexpr guint32 RESPONSE_CANCELLED = 1;

constexpr char NO_PORTAL[] =
    "no desktop portal (org.freedesktop.portal.Desktop) on the session bus";
constexpr char NO_INTERFACE[] =
    "the desktop portal offers no global shortcuts (org.freedesktop.portal.GlobalShortcuts)";

// Failures of a call to the portal that say something about the desktop.
struct KnownFailure {
  GDBusError code;
  const char* text;
};
constexpr KnownFailure KNOWN_FAILURES[] = {
    {G_DBUS_ERROR_SERVICE_UNKNOWN, NO_PORTAL},   {G_DBUS_ERROR_NAME_HAS_NO_OWNER, NO_PORTAL},
    {G_DBUS_ERROR_UNKNOWN_METHOD, NO_INTERFACE}, {G_DBUS_ERROR_UNKNOWN_INTERFACE, NO_INTERFACE},
    {G_DBUS_ERROR_UNKNOWN_OBJECT, NO_INTERFACE},
};

struct ModifierName {
  Modifiers modifier;
  const char* name;
};
constexpr ModifierName MODIFIER_NAMES[] = {
    {Modifiers::control, "CTRL"},
    {Modifiers::alt, "ALT"},
    {Modifiers::shift, "SHIFT"},
    {Modifiers::super, "LOGO"},
};

struct Binding {
  KeyChord chord;
  std::string id;       // the shortcut's id in its session
  std::string session;  // the session's object path
};

using Variant = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Touched on the event-loop thread only.
GDBusConnection* bus = nullptr;
std::vector<Binding> bindings;
std::function<void(const std::string&)> token_sink;
unsigned tokens_made = 0;

// The chords whose shortcuts are active. Release waits come from other threads.
struct ActiveChords {
  std::mutex mutex;
  std::condition_variable went_up;
  std::vector<KeyChord> down;
};

ActiveChords& active() {
  // Never destroyed: detached release threads may wait on it while the process ends.
  static auto* instance = new ActiveChords;
  return *instance;
}

bool is_down(const KeyChord& chord) {
  return std::ranges::find(active().down, chord) != active().down.end();
}

void let_go(const KeyChord& chord) {
  std::lock_guard lock(active().mutex);
  std::erase(active().down, chord);
  active().went_up.notify_all();
}

// The XKB name of each contiguous range of Key, and of the few others one by one.
std::string key_name(Key key) {
  auto offset = [key](Key first) { return static_cast<int>(key) - static_cast<int>(first); };
  if (key <= Key::z) return std::string(1, static_cast<char>('a' + offset(Key::a)));
  if (key <= Key::digit9) return std::string(1, static_cast<char>('0' + offset(Key::digit0)));
  if (key <= Key::f24) return fmt::format("F{}", 1 + offset(Key::f1));
  switch (key) {
    case Key::escape:
      return "Escape";
    case Key::space:
      return "space";
    case Key::enter:
      return "Return";
    default:
      return "Tab";
  }
}

std::vector<Binding>::iterator find_binding(auto&& matches) {
  return std::ranges::find_if(bindings, matches);
}

// ----- the shortcuts' signals ---------------------------------------------------------------

void press(const KeyChord& chord, GVariant* options) {
  {
    std::lock_guard lock(active().mutex);
    // Some desktops repeat the activation of a held key; the hot key reports only the first.
    if (is_down(chord)) return;
    active().down.push_back(chord);
  }
  const char* token = nullptr;
  if (token_sink && g_variant_lookup(options, "activation_token", "&s", &token)) token_sink(token);
  backend::events::hot_key_pressed(chord);
}

void on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer) {
  // Activated and Deactivated carry the session, the shortcut's id, a time and options.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const char* session = nullptr;
  const char* id = nullptr;
  guint64 time = 0;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &time, &options);
  Variant owned_options(options, g_variant_unref);
  auto found = find_binding(
      [&](const Binding& binding) { return binding.session == session && binding.id == id; });
  if (found == bindings.end()) return;
  std::string_view name = signal;
  if (name == "Activated") {
    press(found->chord, options);
  } else if (name == "Deactivated") {
    let_go(found->chord);
  }
}

// A session the desktop closed binds nothing any more.
void on_session_closed(GDBusConnection*, const char*, const char* path, const char*, const char*,
                       GVariant*, gpointer) {
  auto found = find_binding([&](const Binding& binding) { return binding.session == path; });
  if (found == bindings.end()) return;
  KeyChord chord = found->chord;
  bindings.erase(found);
  let_go(chord);
}

Result<GDBusConnection*> session_bus() {
  if (bus) return bus;
  GError* error = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return glib_failure("no session bus", error);
  g_dbus_connection_signal_subscribe(bus, PORTAL, SHORTCUTS, nullptr, PORTAL_PATH, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut_signal, nullptr,
                                     nullptr);
  g_dbus_connection_signal_subscribe(bus, PORTAL, SESSION, "Closed", nullptr, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_session_closed, nullptr, nullptr);
  return bus;
}

// ----- requests ------------------------------------------------------------------------------

// A request under way: the method's reply and the Response of the request object.
struct Request {
  GMainLoop* loop = nullptr;
  std::string path;
  bool replied = false;
  GError* error = nullptr;
  std::optional<guint32> response;
  GVariant* results = nullptr;
  bool portal_left = false;
  std::vector<guint> subscriptions;

  bool done() const { return replied && (error || response || portal_left); }
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
  auto& request = *static_cast<Request*>(data);
  if (request.response || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 0;
  g_variant_get(parameters, "(u@a{sv})", &code, &request.results);
  request.response = code;
  g_main_loop_quit(request.loop);
}

void on_owner_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant* parameters, gpointer data) {
  auto& request = *static_cast<Request*>(data);
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (*new_owner != '\0') return;  // the portal started, or changed hands
  request.portal_left = true;
  g_main_loop_quit(request.loop);
}

void listen_for_response(Request& request, const std::string& path) {
  request.subscriptions.push_back(
      g_dbus_connection_signal_subscribe(bus, PORTAL, REQUEST, "Response", path.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_response, &request, nullptr));
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto& request = *static_cast<Request*>(data);
  request.replied = true;
  GVariant* reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &request.error);
  if (reply) {
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    // Portals before request tokens choose the path themselves.
    if (request.path != path) listen_for_response(request, path);
    g_variant_unref(reply);
  }
  g_main_loop_quit(request.loop);
}

// Takes the error of a call to the portal and frees it.
std::unexpected<PlatformError> call_failure(GError* error) {
  for (const KnownFailure& known : KNOWN_FAILURES) {
    if (g_error_matches(error, G_DBUS_ERROR, known.code)) {
      g_error_free(error);
      return platform_error(known.text);
    }
  }
  g_dbus_error_strip_remote_error(error);
  return glib_failure("the call to the desktop portal failed", error);
}

// A token for a request or session path: unique within this connection.
std::string new_token() { return fmt::format("hostkit{}", ++tokens_made); }

// The path of the request object the portal makes for a handle token of this connection.
std::string request_path(const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
  std::ranges::replace(sender, '.', '_');
  return fmt::format("{}/request/{}/{}", PORTAL_PATH, sender, token);
}

struct Answer {
  guint32 code;
  Variant results;
};

// Calls a method of the portal whose options carry the handle token, and waits in a nested
// loop for the request's Response.
Result<Answer> ask_portal(const char* method, GVariant* arguments, const std::string& token) {
  Request request{.loop = g_main_loop_new(nullptr, FALSE), .path = request_path(token)};
  listen_for_response(request, request.path);
  request.subscriptions.push_back(g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", PORTAL, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &request,
      nullptr));
  g_dbus_connection_call(bus, PORTAL, PORTAL_PATH, SHORTCUTS, method, arguments,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_reply,
                         &request);
  while (!request.done()) g_main_loop_run(request.loop);
  for (guint subscription : request.subscriptions) {
    g_dbus_connection_signal_unsubscribe(bus, subscription);
  }
  g_main_loop_unref(request.loop);
  Variant results(request.results, g_variant_unref);
  if (request.error) return call_failure(request.error);
  if (!request.response) return platform_error("the desktop portal left the session bus");
  return Answer{*request.response, std::move(results)};
}

GVariant* options_with_token(const std::string& token, const char* session_token = nullptr) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (session_token) {
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token));
  }
  return g_variant_builder_end(&options);
}

Result<std::string> create_session() {
  std::string token = new_token();
  auto answer = ask_portal(
      "CreateSession", g_variant_new("(@a{sv})", options_with_token(token, token.c_str())), token);
  if (!answer) return std::unexpected(answer.error());
  if (answer->code == RESPONSE_CANCELLED) return platform_error("the player declined");
  if (answer->code != RESPONSE_SUCCESS) {
    return platform_error("the desktop portal could not open a shortcut session");
  }
  // A string by the portal's documentation, though it names an object.
  Variant handle(g_variant_lookup_value(answer->results.get(), "session_handle", nullptr),
                 g_variant_unref);
  if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
    return platform_error("the desktop portal opened no shortcut session");
  }
  const char* path = g_variant_get_string(handle.get(), nullptr);
  if (!g_variant_is_object_path(path)) {
    return platform_error("the desktop portal opened no shortcut session");
  }
  return std::string(path);
}

bool lists_shortcut(GVariant* results, const std::string& id) {
  Variant shortcuts(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")),
                    g_variant_unref);
  if (!shortcuts) return false;
  GVariantIter entries;
  g_variant_iter_init(&entries, shortcuts.get());
  const char* bound = nullptr;
  GVariant* properties = nullptr;
  while (g_variant_iter_next(&entries, "(&s@a{sv})", &bound, &properties)) {
    g_variant_unref(properties);
    if (id == bound) return true;
  }
  return false;
}

Result<void> bind_shortcut(const std::string& session, const std::string& id,
                           const KeyChord& chord) {
  std::string trigger = trigger_text(chord);
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  // The desktop shows it beside the program's name; the chord is what the player knows.
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(trigger.c_str()));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                        g_variant_new_string(trigger.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", id.c_str(), &properties);
  std::string token = new_token();
  // No parent window: a Wayland window has no identifier to give without exporting it.
  auto answer = ask_portal("BindShortcuts",
                           g_variant_new("(oa(sa{sv})s@a{sv})", session.c_str(), &shortcuts, "",
                                         options_with_token(token)),
                           token);
  if (!answer) return std::unexpected(answer.error());
  if (answer->code == RESPONSE_CANCELLED) return platform_error("the player declined");
  if (answer->code != RESPONSE_SUCCESS) {
    return platform_error("the desktop portal could not bind the shortcut");
  }
  if (!lists_shortcut(answer->results.get(), id)) {
    return platform_error("the desktop left the shortcut unbound");
  }
  return {};
}

void close_session(const std::string& session) {
  // Nothing waits for the answer: a session that is gone already binds nothing either.
  g_dbus_connection_call(bus, PORTAL, session.c_str(), SESSION, "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

}  // namespace

std::string trigger_text(const KeyChord& chord) {
  std::string text;
  for (const ModifierName& name : MODIFIER_NAMES) {
    if (static_cast<std::uint8_t>(chord.modifiers) & static_cast<std::uint8_t>(name.modifier)) {
      text += fmt::format("{}+", name.name);
    }
  }
  return text + key_name(chord.key);
}

Result<void> register_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto registered = [&](const Binding& binding) { return binding.chord == chord; };
  if (find_binding(registered) != bindings.end()) return platform_error("already registered");
  auto connection = session_bus();
  if (!connection) return std::unexpected(connection.error());
  auto session = create_session();
  if (!session) return std::unexpected(session.error());
  std::string id = key_chord_text(chord);
  auto bound = bind_shortcut(*session, id, chord);
  if (!bound) {
    close_session(*session);
    return bound;
  }
  bindings.push_back(Binding{chord, std::move(id), *std::move(session)});
  return {};
}

void unregister_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto found = find_binding([&](const Binding& binding) { return binding.chord == chord; });
  if (found == bindings.end()) return;
  close_session(found->session);
  bindings.erase(found);
  // No deactivation of the chord will come any more.
  let_go(chord);
}

void wait_for_hot_key_release(const KeyChord& chord) {
  assert(!backend::on_loop_thread());
  std::unique_lock lock(active().mutex);
  active().went_up.wait(lock, [&] { return !is_down(chord); });
}

void set_activation_token_sink(std::function<void(const std::string& token)> sink) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  token_sink = std::move(sink);
}

}  // namespace hostkit::gtk::portal
