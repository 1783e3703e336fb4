// Message boxes of the "dialog" plugin.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hostkit/app.hpp"

namespace hostkit {

enum class MessageBoxKind { information, warning, error };

// The message box facility; the "dialog" plugin provides it when it joins an application.
class DialogService {
 public:
  explicit DialogService(std::string default_title) : default_title_(std::move(default_title)) {}
  const std::string& default_title() const { return default_title_; }

 private:
  std::string default_title_;
};

// The application's dialog service. Its absence is the framework's fatal stop for a
// service asked for before it was registered.
std::shared_ptr<DialogService> dialog_service(const AppRef& app);

struct MessageBoxRequest {
  std::string message;
  std::string title;
  MessageBoxKind kind = MessageBoxKind::information;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  std::optional<AppWindow> parent;
};

// Kind information, no button labels, no parent; titled with the application's name.
MessageBoxRequest new_message_box(const DialogService& service, std::string message);
MessageBoxRequest set_box_kind(MessageBoxRequest request, MessageBoxKind kind);
MessageBoxRequest set_box_title(MessageBoxRequest request, std::string title);
MessageBoxRequest set_ok_label(MessageBoxRequest request, std::string label);
MessageBoxRequest set_cancel_label(MessageBoxRequest request, std::string label);

// Shows the box and waits for the answer: true for OK, Yes or a button labelled like the
// OK label; false for everything else, a dismissed box and a box that cannot be shown.
bool show_message_box_blocking(const MessageBoxRequest& request);

}  // namespace hostkit
