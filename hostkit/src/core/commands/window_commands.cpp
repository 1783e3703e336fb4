// The framework command group "window": what a page may ask of its own window, its title
// and the maximise toggle of its title bar.
#include <functional>
#include <map>

#include "core/bridge.hpp"
#include "core/command_json.hpp"
#include "core/commands/command_groups.hpp"
#include "core/window_actions.hpp"
#include "seam/window_queries.hpp"

namespace hostkit::core {
namespace {

using backend::WindowFacts;
using nlohmann::json;

using FactReader = std::function<json(const WindowFacts&)>;

// The granted queries that read one fact of the window.
const std::map<std::string, FactReader, std::less<>>& fact_readers() {
  // Each query fetches fresh facts on every call. The keys of this map also decide which commands
  // is_window_command accepts.
  static const std::map<std::string, FactReader, std::less<>> readers{
      {"inner_position", [](const WindowFacts& f) { return position_json(f.inner_position); }},
      {"outer_position", [](const WindowFacts& f) { return position_json(f.outer_position); }},
      {"inner_size", [](const WindowFacts& f) { return size_json(f.inner_size); }},
      {"outer_size", [](const WindowFacts& f) { return size_json(f.outer_size); }},
      {"scale_factor", [](const WindowFacts& f) { return json(f.scale_factor); }},
      {"is_focused", [](const WindowFacts& f) { return json(f.focused); }},
      {"is_decorated", [](const WindowFacts& f) { return json(f.decorated); }},
      {"is_fullscreen", [](const WindowFacts& f) { return json(f.fullscreen); }},
      {"is_maximizable", [](const WindowFacts& f) { return json(f.maximizable); }},
      {"is_maximized", [](const WindowFacts& f) { return json(f.maximized); }},
      {"is_minimizable", [](const WindowFacts& f) { return json(f.minimizable); }},
      {"is_minimized", [](const WindowFacts& f) { return json(f.minimized); }},
      {"is_resizable", [](const WindowFacts& f) { return json(f.resizable); }},
      {"is_visible", [](const WindowFacts& f) { return json(f.visible); }},
      {"is_closable", [](const WindowFacts& f) { return json(f.closable); }},
      {"theme",
       [](const WindowFacts& f) { return json(f.theme == Theme::dark ? "dark" : "light"); }},
      {"title", [](const WindowFacts& f) { return json(f.title); }},
  };
  return readers;
}

// The monitor rectangle is half-open and widened to 64 bits so that position plus size cannot
// overflow. For example, a monitor at x 1920 and width 1920 covers x 1920 to 3839, and x 3840
// belongs to its right neighbour.
bool contains(const Monitor& monitor, std::int64_t x, std::int64_t y) {
  return x >= monitor.position.x && x < monitor.position.x + std::int64_t{monitor.size.width} &&
         y >= monitor.position.y && y < monitor.position.y + std::int64_t{monitor.size.height};
}

// current_monitor asks the backend for the window's monitor. The three other monitor commands all
// start from the list of available monitors.
CommandAnswer monitor_query(const PluginCommandCall& call, backend::WindowId id) {
  if (call.command == "current_monitor") {
    auto monitor = backend::monitor_of_window(id);
    if (!monitor) return std::unexpected(monitor.error().text);
    return monitor_json(*monitor);
  }
  auto monitors = backend::available_monitors();
  if (!monitors) return std::unexpected(monitors.error().text);
  if (call.command == "available_monitors") {
    json list = json::array();
    for (const Monitor& monitor : *monitors) list.push_back(monitor_json(monitor));
    return list;
  }
  if (call.command == "primary_monitor") {
    // The first monitor in the list is taken as primary, and an empty list answers null.
    return monitors->empty() ? json(nullptr) : monitor_json(monitors->front());
  }
  // monitor_from_point
  auto x = number_arg(call.args, "x");
  auto y = number_arg(call.args, "y");
  // Both coordinates are read before either is checked, so an error in x is reported first.
  if (!x) return std::unexpected(x.error());
  if (!y) return std::unexpected(y.error());
  for (const Monitor& monitor : *monitors) {
    // The cast truncates toward zero, so x -0.5 is tested as 0. A point outside every monitor
    // answers null.
    if (contains(monitor, static_cast<std::int64_t>(*x), static_cast<std::int64_t>(*y))) {
      return monitor_json(monitor);
    }
  }
  return json(nullptr);
}

CommandAnswer answer(const PluginCommandCall& call, backend::WindowId id) {
  if (auto reader = fact_readers().find(call.command); reader != fact_readers().end()) {
    auto facts = backend::window_facts(id);
    if (!facts) return std::unexpected(facts.error().text);
    return reader->second(*facts);
  }
  if (call.command == "set_title") {
    auto title = text_arg(call.args, "value");
    if (!title) return std::unexpected(title.error());
    // The desktop takes titles as C strings, which would end at the NUL.
    if (title->find('\0') != std::string::npos) {
      return std::unexpected("a window title cannot hold a NUL character");
    }
    auto set = backend::set_window_title(id, *title);
    if (!set) return std::unexpected(set.error().text);
    return json(nullptr);
  }
  if (call.command == "internal_toggle_maximize") {
    auto toggled = toggle_maximized(id);
    if (!toggled) return std::unexpected(toggled.error().text);
    return json(nullptr);
  }
  if (call.command == "cursor_position") {
    auto position = backend::cursor_position();
    if (!position) return std::unexpected(position.error().text);
    return position_json(*position);
  }
  // is_window_command lets only the four monitor commands reach this point.
  return monitor_query(call, id);
}

bool is_window_command(std::string_view command) {
  static constexpr std::string_view others[] = {
      "set_title",          "internal_toggle_maximize", "cursor_position",   "current_monitor",
      "available_monitors", "primary_monitor",          "monitor_from_point"};
  return fact_readers().contains(command) || std::ranges::find(others, command) != std::end(others);
}

}  // namespace

AppPlugin window_command_group() {
  return AppPlugin{
      .name = "window",
      .on_command =
          [](PluginCommandCall& call) {
            // A closed window still answers, with an error, so the page's call does not go
            // unanswered.
            if (!is_window_command(call.command)) return false;
            const auto& state = call.window.state();
            if (!state->alive) {
              call.reply.send(std::unexpected("the calling window no longer exists"));
              return true;
            }
            call.reply.send(answer(call, state->id));
            return true;
          },
  };
}

}  // namespace hostkit::core
