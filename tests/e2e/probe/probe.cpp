// A small program on hostkit's public API that the end-to-end tests drive to check the
// desktop backend on a real display, apart from the client's own behaviour.
//
// It opens one window like the game window (600 x 430, hidden, not resizable, not
// maximizable) on the address given as its argument, centres and shows it at setup, and does
// to game server pages (query with "is_client=1") what the game does: maximizable, maximise,
// resizable, in that order, in the page-load callback. It writes every page-load report and
// window notice to standard output, one line each, and takes commands on standard input, one
// a line, which it runs from its reading thread, so every request crosses to the loop thread.
// Its pages may call native commands: window "main" is granted plugin:app|version from
// built-in pages and from pages of the start address's origin, as the client grants the
// maker's host. The application command "greet" answers with the name it is given, and
// "later" does so a second later, from another thread.
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/access.hpp"
#include "hostkit/app.hpp"
#include "hostkit/command_args.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/message_box.hpp"

namespace {

std::mutex output_mutex;
std::mutex app_mutex;
std::optional<hostkit::AppRef> running_app;
std::atomic<bool> cancel_closes{false};

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Built-in pages: a page, a module script and a style sheet, to check what the local
// scheme serves, and two pages that call native commands, the second one without the right
// to fetch from the ipc scheme. The modules report to the address given after "#" in the
// page address.
class ProbeAssets : public hostkit::Assets {
 public:
  void setup() const override {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
    for (const auto& [stored_path, text] : FILES) {
      if (path == stored_path) return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    return std::nullopt;
  }
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override {
    for (const auto& [stored_path, text] : FILES) {
      visit(stored_path,
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
  }
  hostkit::AssetHashes hashes() const override { return {}; }

 private:
  static constexpr std::pair<std::string_view, std::string_view> FILES[] = {
      {"/index.html",
       "<!doctype html><html><head><link rel=\"stylesheet\" href=\"/styles.css\">"
       "<script type=\"module\" src=\"/main.js\"></script></head><body>built-in</body></html>"},
      {"/main.js",
       "const color = getComputedStyle(document.body).color;\n"
       "const missing = (await fetch('/missing.js')).status;\n"
       "fetch(location.hash.slice(1) + '?' + new URLSearchParams({module: 'ran', color, "
       "missing}));\n"},
      {"/styles.css", "body { color: rgb(1, 2, 3); }\n"},
      {"/bridge.html",
       "<!doctype html><html><head><script type=\"module\" src=\"/bridge.js\"></script>"
       "</head><body>bridge</body></html>"},
      {"/bridge-posted.html",
       "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
       "content=\"connect-src https:\"><script type=\"module\" src=\"/bridge.js\"></script>"
       "</head><body>bridge</body></html>"},
      {"/bridge.js",
       "const report = (fields) => fetch(location.hash.slice(1) + '?' +\n"
       "    new URLSearchParams({page: location.pathname, ...fields}));\n"
       "document.addEventListener('securitypolicyviolation', (e) => report({blocked: "
       "e.blockedURI}));\n"
       "const calls = [['granted', 'plugin:app|version', {}], ['greet', 'greet', {name: 'abc'}]];\n"
       "for (const [check, cmd, args] of calls) {\n"
       "  try {\n"
       "    report({check, value: await window.__HOSTKIT__.core.invoke(cmd, args)});\n"
       "  } catch (failure) {\n"
       "    report({check, error: failure});\n"
       "  }\n"
       "}\n"},
  };
};

// A page script: reports, relative to the page, when and in which frame it ran, and the
// colour scheme the page is given.
constexpr std::string_view EARLY_SCRIPT =
    "fetch('/report?' + new URLSearchParams({script: 'early', state: document.readyState, "
    "top: window === window.top, dark: matchMedia('(prefers-color-scheme: dark)').matches}));";

std::string notice_line(const hostkit::WindowNotice& notice) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, hostkit::CloseRequested>) {
          if (cancel_closes) hostkit::cancel_close(value.request);
          return "close_requested";
        } else if constexpr (std::is_same_v<T, hostkit::Destroyed>) {
          return "destroyed";
        } else if constexpr (std::is_same_v<T, hostkit::FocusChanged>) {
          return fmt::format("focus {}", value.focused ? 1 : 0);
        } else if constexpr (std::is_same_v<T, hostkit::Moved>) {
          return fmt::format("moved {} {}", value.position.x, value.position.y);
        } else if constexpr (std::is_same_v<T, hostkit::Resized>) {
          return fmt::format("resized {} {}", value.size.width, value.size.height);
        } else if constexpr (std::is_same_v<T, hostkit::ScaleFactorChanged>) {
          return fmt::format("scale {}", value.scale_factor);
        } else {
          constexpr const char* KINDS[] = {"enter", "over", "drop", "leave"};
          std::string line = fmt::format("file_drop {}", KINDS[static_cast<int>(value.kind)]);
          for (const std::string& path : value.paths) line += " " + path;
          return line;
        }
      },
      notice);
}

void on_window_event(const hostkit::AppWindow&, const hostkit::WindowNotice& notice) {
  say("notice " + notice_line(notice));
}

void on_page_load(const hostkit::PageView& view, const hostkit::PageLoadInfo& info) {
  say(fmt::format("page_load {} {}",
                  info.phase == hostkit::PageLoadPhase::started ? "started" : "finished",
                  info.url.text()));
  auto query = hostkit::url_query(info.url);
  if (!query || query->find("is_client=1") == std::string::npos) return;
  hostkit::AppWindow window = hostkit::owner_window(view);
  bool done = hostkit::set_window_maximizable(window, true) && hostkit::maximize_window(window) &&
              hostkit::set_window_resizable(window, true);
  say(done ? "game_steps done" : "game_steps failed");
}

hostkit::Result<void> on_setup(const hostkit::AppRef& app) {
  {
    std::lock_guard lock(app_mutex);
    running_app = app;
  }
  auto window = hostkit::find_window(app, "main");
  if (!window) return hostkit::platform_error("no window main");
  auto monitor = hostkit::monitor_of_window(*window);
  auto size = hostkit::window_outer_size(*window);
  if (!monitor || !size) return hostkit::platform_error("no geometry");
  hostkit::PhysicalPosition centre{
      monitor->position.x + (static_cast<std::int32_t>(monitor->size.width) -
                             static_cast<std::int32_t>(size->width)) /
                                2,
      monitor->position.y + (static_cast<std::int32_t>(monitor->size.height) -
                             static_cast<std::int32_t>(size->height)) /
                                2};
  auto placed = hostkit::set_window_position(*window, centre);
  auto shown = hostkit::show_window(*window);
  if (!placed || !shown) return hostkit::platform_error("cannot place or show the window");
  say("setup done");
  return {};
}

constexpr char GRANTED_KEY[] = "plugin:app|version";

std::shared_ptr<hostkit::CommandAuthority> probe_authority(const hostkit::Url& start) {
  std::string origin = start.scheme() + "://" + start.host();
  if (start.port()) origin += fmt::format(":{}", *start.port());
  auto window = hostkit::compile_label_pattern("main");
  auto pattern = hostkit::parse_url_pattern(origin + "/*");
  if (!window || !pattern) hostkit::fatal_stop("the probe's grant patterns do not compile");
  hostkit::AccessTables tables;
  tables.allowed[GRANTED_KEY] = {
      hostkit::CommandGrant{.window_labels = {*window}, .origin = hostkit::LocalGrantOrigin{}},
      hostkit::CommandGrant{.window_labels = {*window},
                            .origin = hostkit::remote_grant_origin(*std::move(pattern))}};
  return hostkit::new_command_authority({}, std::move(tables));
}

bool on_command(hostkit::CommandCall call) {
  const std::string command = hostkit::command_name(call);
  if (command != "greet" && command != "later") return false;
  auto name = hostkit::read_command_arg(call, command, "name");
  if (!name) {
    hostkit::reply_result(call, std::unexpected(name.error()));
  } else if (command == "greet") {
    hostkit::reply_value(call, *name);
  } else {
    std::thread([call = std::move(call), name = *name] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      hostkit::reply_value(call, name);
    }).detach();
  }
  return true;
}

template <class T>
std::string answer_text(const hostkit::Result<T>& answer, std::string (*describe)(const T&)) {
  if (!answer) return "error " + answer.error().text;
  return "ok " + describe(*answer);
}

std::string answer_text(const hostkit::Result<void>& answer) {
  return answer ? "ok" : "error " + answer.error().text;
}

std::string yes_no(const bool& value) { return value ? "1" : "0"; }
std::string same(const std::string& value) { return value; }
std::string monitor_text(const hostkit::Monitor& m) {
  return fmt::format("{} {} {} {} {} {}", m.name, m.position.x, m.position.y, m.size.width,
                     m.size.height, m.scale_factor);
}
std::string size_text(const hostkit::PhysicalSize& s) {
  return fmt::format("{} {}", s.width, s.height);
}

// One command on the window; the answer is written as "<command> ok …" or "<command> error …".
std::string run_command(const hostkit::AppRef& app, const std::string& command,
                        std::istringstream& arguments) {
  auto window = hostkit::find_window(app, "main");
  if (!window) return "error no window";
  auto flag = [&] {
    int value = 0;
    arguments >> value;
    return value != 0;
  };
  std::string rest;
  auto text = [&] {
    std::getline(arguments >> std::ws, rest);
    return rest;
  };
  if (command == "show") return answer_text(hostkit::show_window(*window));
  if (command == "hide") return answer_text(hostkit::hide_window(*window));
  if (command == "focus") return answer_text(hostkit::focus_window(*window));
  if (command == "fullscreen") return answer_text(hostkit::set_window_fullscreen(*window, flag()));
  if (command == "is_fullscreen")
    return answer_text(hostkit::is_window_fullscreen(*window), yes_no);
  if (command == "maximizable")
    return answer_text(hostkit::set_window_maximizable(*window, flag()));
  if (command == "is_maximizable") {
    return answer_text(hostkit::is_window_maximizable(*window), yes_no);
  }
  if (command == "maximize") return answer_text(hostkit::maximize_window(*window));
  if (command == "resizable") return answer_text(hostkit::set_window_resizable(*window, flag()));
  if (command == "is_visible") return answer_text(hostkit::is_window_visible(*window), yes_no);
  if (command == "title") return answer_text(hostkit::get_window_title(*window), same);
  if (command == "set_title") return answer_text(hostkit::set_window_title(*window, text()));
  if (command == "position") {
    hostkit::PhysicalPosition position;
    arguments >> position.x >> position.y;
    return answer_text(hostkit::set_window_position(*window, position));
  }
  if (command == "monitor") return answer_text(hostkit::monitor_of_window(*window), monitor_text);
  if (command == "outer_size") return answer_text(hostkit::window_outer_size(*window), size_text);
  if (command == "script") {
    return answer_text(hostkit::run_page_script(hostkit::window_page_view(*window), text()));
  }
  if (command == "message_box") {
    // Asked from this reading thread: the box opens on the loop thread, which goes on running.
    hostkit::MessageBoxRequest box{.message = text(),
                                   .title = "Probe box",
                                   .ok_label = "Yes",
                                   .cancel_label = "No",
                                   .parent = *window};
    return hostkit::show_message_box_blocking(box) ? "ok 1" : "ok 0";
  }
  if (command == "cancel_closes") {
    cancel_closes = flag();
    return "ok";
  }
  if (command == "exit") {
    int code = 0;
    arguments >> code;
    hostkit::exit_app(app, code);
    return "ok";
  }
  return "error unknown command";
}

// Reads standard input without stdio: the exit flushes every stdio stream, which would wait
// forever for the lock of a stream that this thread blocks in.
bool read_line(std::string& line) {
  static std::string pending;
  for (;;) {
    if (auto end = pending.find('\n'); end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    char buffer[4096];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

void read_commands() {
  std::string line;
  while (read_line(line)) {
    std::optional<hostkit::AppRef> app;
    {
      std::lock_guard lock(app_mutex);
      app = running_app;
    }
    std::istringstream arguments(line);
    std::string command;
    arguments >> command;
    if (command.empty()) continue;
    say(command + " " + (app ? run_command(*app, command, arguments) : "error not started"));
  }
}

void program(const char* start_address, const char* identifier) {
  auto start = hostkit::parse_url(start_address);
  if (!start) hostkit::fatal_stop("the start address does not parse");
  hostkit::AppSettings settings;
  settings.product_name = "Probe";
  settings.version = "1.0.0";
  settings.identifier = identifier;
  settings.windows.push_back(hostkit::WindowSettings{.label = "main",
                                                     .start_url = hostkit::ExternalUrl{*start},
                                                     .title = "Probe",
                                                     .width = 600.0,
                                                     .height = 430.0,
                                                     .resizable = false,
                                                     .maximizable = false,
                                                     .visible = false,
                                                     .theme = hostkit::Theme::dark});
  hostkit::AppBuilder builder = hostkit::new_app_builder();
  builder = hostkit::set_setup_hook(std::move(builder), on_setup);
  builder = hostkit::add_window_event_hook(std::move(builder), on_window_event);
  builder = hostkit::set_page_load_hook(std::move(builder), on_page_load);
  builder = hostkit::set_command_handler(std::move(builder), on_command);
  hostkit::BuiltInContext context{
      .settings = std::move(settings),
      .identity = {.name = "Probe",
                   .version = {1, 0, 0},
                   .description = "Probe",
                   .short_name = "probe"},
      .assets = std::make_shared<ProbeAssets>(),
      .authority = probe_authority(*start),
      .plugin_page_scripts = {EARLY_SCRIPT},
  };
  std::thread(read_commands).detach();
  hostkit::PlatformError error = hostkit::run_app(std::move(builder), std::move(context));
  hostkit::fatal_stop("running the probe failed: " + error.text);
}

const char* start_address = nullptr;
const char* identifier = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hostkit_probe START-ADDRESS PROFILE-NAME\n", stderr);
    return 2;
  }
  start_address = argv[1];
  identifier = argv[2];
  return hostkit::run_program([] { program(start_address, identifier); });
}
