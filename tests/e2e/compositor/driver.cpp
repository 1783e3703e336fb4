// A module for weston's headless compositor that end-to-end tests load with
// --modules=PATH: it gives the compositor a seat with a pointer and a keyboard, which the
// test drives through weston's standard input, and it describes the windows it shows. A
// headless compositor has no input of its own, and no program may look at another's windows
// on Wayland, so this is how a test clicks a close box and sees what the compositor did.
//
// Commands, one a line; each is answered with a line {"done": COMMAND}, once the compositor
// has sent its events to the clients:
//
//   move X Y        the pointer to (X, Y) on the output, in logical pixels
//   click           the left button pressed and let go
//   key CODE...     the keys (evdev codes) pressed in order, then let go in reverse
//   windows         one line {"window": {...}} per shown top-level window, top first:
//                   pid, title, app_id, x, y, width, height (of its window geometry on the
//                   output), maximized, fullscreen, activated
//
// It writes {"driver": "ready"} when it is loaded.
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The seat functions of libweston that its backends call; weston 10 installs no header
// for them.
extern "C" {
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* compositor,
                      const char* name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x,
                            double y);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
}

namespace {

struct Driver {
  weston_compositor* compositor = nullptr;
  weston_seat seat{};
  wl_event_source* input = nullptr;
  std::string pending;
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string json_text(std::string_view text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

timespec now() {
  timespec time{};
  weston_compositor_get_time(&time);
  return time;
}

void describe_windows(Driver& driver) {
  weston_view* view = nullptr;
  wl_list_for_each(view, &driver.compositor->view_list, link) {
    weston_surface* surface = view->surface;
    if (!weston_surface_is_desktop_surface(surface)) continue;
    weston_desktop_surface* window = weston_surface_get_desktop_surface(surface);
    weston_geometry geometry = weston_desktop_surface_get_geometry(window);
    const char* title = weston_desktop_surface_get_title(window);
    const char* app_id = weston_desktop_surface_get_app_id(window);
    std::ostringstream line;
    line << "{\"window\": {\"pid\": " << weston_desktop_surface_get_pid(window)
         << ", \"title\": " << json_text(title ? title : "")
         << ", \"app_id\": " << json_text(app_id ? app_id : "")
         << ", \"x\": " << static_cast<int>(view->geometry.x) + geometry.x
         << ", \"y\": " << static_cast<int>(view->geometry.y) + geometry.y
         << ", \"width\": " << geometry.width << ", \"height\": " << geometry.height
         << ", \"maximized\": " << (weston_desktop_surface_get_maximized(window) ? "true" : "false")
         << ", \"fullscreen\": "
         << (weston_desktop_surface_get_fullscreen(window) ? "true" : "false")
         << ", \"activated\": " << (weston_desktop_surface_get_activated(window) ? "true" : "false")
         << "}}";
    say(line.str());
  }
}

void press_keys(Driver& driver, const std::vector<uint32_t>& keys) {
  timespec time = now();
  for (uint32_t key : keys) {
    notify_key(&driver.seat, &time, key, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
  }
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    notify_key(&driver.seat, &time, *key, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
  }
}

void run(Driver& driver, const std::string& command) {
  std::istringstream words(command);
  std::string verb;
  words >> verb;
  timespec time = now();
  if (verb == "move") {
    double x = 0, y = 0;
    if (words >> x >> y) {
      notify_motion_absolute(&driver.seat, &time, x, y);
      notify_pointer_frame(&driver.seat);
    }
  } else if (verb == "click") {
    for (auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
      notify_button(&driver.seat, &time, BTN_LEFT, state);
      notify_pointer_frame(&driver.seat);
    }
  } else if (verb == "key") {
    std::vector<uint32_t> keys;
    for (uint32_t key = 0; words >> key;) keys.push_back(key);
    press_keys(driver, keys);
  } else if (verb == "windows") {
    describe_windows(driver);
  } else {
    say("{\"unknown\": " + json_text(command) + "}");
  }
  // The events go out with the next dispatch; flushing now lets "done" mean sent.
  wl_display_flush_clients(driver.compositor->wl_display);
  say("{\"done\": " + json_text(command) + "}");
}

int on_input(int fd, uint32_t, void* data) {
  auto& driver = *static_cast<Driver*>(data);
  char buffer[4096];
  ssize_t read = ::read(fd, buffer, sizeof buffer);
  if (read <= 0) {
    // The test is gone: the compositor runs on without input until it is ended.
    wl_event_source_remove(driver.input);
    driver.input = nullptr;
    return 0;
  }
  driver.pending.append(buffer, static_cast<std::size_t>(read));
  for (std::size_t end; (end = driver.pending.find('\n')) != std::string::npos;) {
    std::string command = driver.pending.substr(0, end);
    driver.pending.erase(0, end + 1);
    run(driver, command);
  }
  return 0;
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char*[]) {
  // Lives as long as the compositor.
  auto* driver = new Driver{.compositor = compositor};
  weston_seat_init(&driver->seat, compositor, "driver");
  weston_seat_init_pointer(&driver->seat);
  weston_seat_init_keyboard(&driver->seat, nullptr);
  driver->input = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
                                       STDIN_FILENO, WL_EVENT_READABLE, on_input, driver);
  say("{\"driver\": \"ready\"}");
  return 0;
}
