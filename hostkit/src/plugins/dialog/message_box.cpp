/*
 * Builds message box requests and shows them through the backend. dialog_service fetches the
 * DialogService held in the application's state. new_message_box starts a request whose title is
 * that service's default title. Each set_ function takes the request by value and returns it
 * changed, so callers chain them with moves. show_message_box_blocking passes the request to the
 * backend and turns the button pressed into true or false.
 */
#include "hostkit/message_box.hpp"

#include "core/app_state.hpp"
#include "seam/message_boxes.hpp"

namespace hostkit {

// When the application's state holds no DialogService, core::service_missing is called with its
// name.
std::shared_ptr<DialogService> dialog_service(const AppRef& app) {
  auto service = core::find_service<DialogService>(*app.state());
  if (!service) core::service_missing("DialogService");
  return service;
}

MessageBoxRequest new_message_box(const DialogService& service, std::string message) {
  return MessageBoxRequest{.message = std::move(message), .title = service.default_title()};
}

MessageBoxRequest set_box_kind(MessageBoxRequest request, MessageBoxKind kind) {
  request.kind = kind;
  return request;
}

MessageBoxRequest set_box_title(MessageBoxRequest request, std::string title) {
  request.title = std::move(title);
  return request;
}

MessageBoxRequest set_ok_label(MessageBoxRequest request, std::string label) {
  request.ok_label = std::move(label);
  return request;
}

MessageBoxRequest set_cancel_label(MessageBoxRequest request, std::string label) {
  request.cancel_label = std::move(label);
  return request;
}

bool show_message_box_blocking(const MessageBoxRequest& request) {
  auto answer =
      backend::show_message_box(backend::BoxRequest{.message = request.message,
                                                    .title = request.title,
                                                    .kind = request.kind,
                                                    .ok_label = request.ok_label,
                                                    .cancel_label = request.cancel_label,
                                                    .parent = core::window_id_of(request.parent)});
  if (!answer) return false;
  if (const auto* button = std::get_if<backend::StandardButton>(&*answer)) {
    return *button == backend::StandardButton::ok || *button == backend::StandardButton::yes;
  }
  // A custom button counts as OK only when its label equals the request's OK label, so with no OK
  // label every custom button yields false.
  if (const auto* custom = std::get_if<backend::CustomButton>(&*answer)) {
    return request.ok_label && custom->label == *request.ok_label;
  }
  return false;
}

}  // namespace hostkit
