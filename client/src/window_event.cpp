// The window-event hook: closing the game window asks first, and a refusal hides the window
// to the tray instead.
#include "window_event.hpp"

#include <string_view>
#include <variant>

#include "hostkit/message_box.hpp"
#include "main_window.hpp"

namespace quorvane {
namespace {

struct MessageBoxTexts {
  std::string_view message;
  std::string_view title;
  std::string_view ok_label;
  std::string_view cancel_label;
  hostkit::MessageBoxKind kind;
};

// The message ends in an ASCII "?", not the full-width one.
constexpr MessageBoxTexts CLOSE_CONFIRMATION = {
    .message = "确认要关闭该游戏吗?",
    .title = "请确认",
    .ok_label = "关闭游戏",
    .cancel_label = "最小化到系统托盘",
    .kind = hostkit::MessageBoxKind::information,
};

hostkit::MessageBoxRequest close_confirmation(const hostkit::DialogService& service) {
  hostkit::MessageBoxRequest box =
      hostkit::new_message_box(service, std::string(CLOSE_CONFIRMATION.message));
  box = hostkit::set_box_title(std::move(box), std::string(CLOSE_CONFIRMATION.title));
  box = hostkit::set_ok_label(std::move(box), std::string(CLOSE_CONFIRMATION.ok_label));
  box = hostkit::set_cancel_label(std::move(box), std::string(CLOSE_CONFIRMATION.cancel_label));
  return hostkit::set_box_kind(std::move(box), CLOSE_CONFIRMATION.kind);
}

}  // namespace

void handle_window_event(const hostkit::AppWindow& window, const hostkit::WindowNotice& notice) {
  const auto* close = std::get_if<hostkit::CloseRequested>(&notice);
  if (close == nullptr) return;

  hostkit::AppRef app = hostkit::window_app(window);
  hostkit::AppWindow main_window = find_main_window(app);
  auto service = hostkit::dialog_service(app);
  // Blocks the loop until the player answers; events meanwhile are handled afterwards.
  if (hostkit::show_message_box_blocking(close_confirmation(*service))) return;

  hostkit::cancel_close(close->request);
  (void)hostkit::hide_window(main_window);  // best effort: the window then stays visible
}

}  // namespace quorvane
