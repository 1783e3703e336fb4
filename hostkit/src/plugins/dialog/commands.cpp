// The "dialog" plugin's commands: message boxes and file choosers for the page. Each one
// is shown on a worker of the async run time and answered from there, so the event loop
// (painting, tray, hot keys) keeps running while it is open.
#include "plugins/dialog/commands.hpp"

#include <glib.h>

#include <fmt/format.h>

#include <filesystem>

#include "core/app_state.hpp"
#include "core/command_json.hpp"
#include "hostkit/message_box.hpp"
#include "hostkit/task.hpp"
#include "seam/file_dialogs.hpp"

namespace hostkit::plugins {
namespace {

using nlohmann::json;
template <class T>
using Parsed = std::expected<T, std::string>;

// The buttons of each box command: the labels it shows unless the page names its own.
struct BoxCommand {
  std::string_view name;
  std::optional<std::string_view> ok_label;
  std::optional<std::string_view> cancel_label;
};
constexpr BoxCommand BOX_COMMANDS[] = {
    {"message", std::nullopt, std::nullopt},  // the facility's single OK button
    {"ask", "Yes", "No"},
    {"confirm", "OK", "Cancel"},
};
// A box with a cancel button needs a labelled OK button beside it.
constexpr std::string_view DEFAULT_OK_LABEL = "OK";

struct BoxKindName {
  std::string_view name;
  MessageBoxKind kind;
};
constexpr BoxKindName BOX_KINDS[] = {
    {"info", MessageBoxKind::information},
    {"warning", MessageBoxKind::warning},
    {"error", MessageBoxKind::error},
};

Parsed<MessageBoxKind> box_kind(const json& args) {
  auto name = core::optional_text(args, "kind");
  if (!name) return std::unexpected(name.error());
  if (!*name) return MessageBoxKind::information;
  for (const BoxKindName& known : BOX_KINDS) {
    if (known.name == **name) return known.kind;
  }
  return std::unexpected(std::string("key kind must be \"info\", \"warning\" or \"error\""));
}

// The page's label, else the command's own.
Parsed<std::optional<std::string>> label_arg(const json& args, std::string_view key,
                                             std::optional<std::string_view> fallback) {
  auto label = core::optional_text(args, key);
  if (!label) return std::unexpected(label.error());
  if (!*label && fallback) return std::string(*fallback);
  return *label;
}

Parsed<MessageBoxRequest> box_request(const BoxCommand& command, const PluginCommandCall& call) {
  auto message = core::text_arg(call.args, "message");
  if (!message) return std::unexpected(message.error());
  const json& args = std::get<json>(call.args);  // an object, or text_arg had failed
  auto title = core::optional_text(args, "title");
  if (!title) return std::unexpected(title.error());
  auto kind = box_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto ok_label = label_arg(args, "okLabel", command.ok_label);
  if (!ok_label) return std::unexpected(ok_label.error());
  auto cancel_label = label_arg(args, "cancelLabel", command.cancel_label);
  if (!cancel_label) return std::unexpected(cancel_label.error());

  MessageBoxRequest request = new_message_box(*dialog_service(call.app), *std::move(message));
  if (*title) request = set_box_title(std::move(request), **std::move(title));
  request = set_box_kind(std::move(request), *kind);
  if (*cancel_label && !*ok_label) *ok_label = std::string(DEFAULT_OK_LABEL);
  if (*ok_label) request = set_ok_label(std::move(request), **std::move(ok_label));
  if (*cancel_label) request = set_cancel_label(std::move(request), **std::move(cancel_label));
  request.parent = call.window;
  return request;
}

constexpr std::string_view FILTERS_SHAPE =
    "key filters must be a list of objects with a name and a list of extensions";

Parsed<std::vector<backend::FileFilter>> filters_arg(const json& options) {
  std::vector<backend::FileFilter> filters;
  auto found = options.find("filters");
  if (found == options.end() || found->is_null()) return filters;
  if (!found->is_array()) return std::unexpected(std::string(FILTERS_SHAPE));
  for (const json& item : *found) {
    if (!item.is_object()) return std::unexpected(std::string(FILTERS_SHAPE));
    auto name = item.find("name");
    auto extensions = item.find("extensions");
    if (name == item.end() || !name->is_string() || extensions == item.end() ||
        !extensions->is_array()) {
      return std::unexpected(std::string(FILTERS_SHAPE));
    }
    backend::FileFilter filter{.name = name->get<std::string>()};
    for (const json& extension : *extensions) {
      if (!extension.is_string()) return std::unexpected(std::string(FILTERS_SHAPE));
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The chooser the page asks for with {options: {title, defaultPath, filters, and for an
// open also multiple and directory}}; other options are left to the toolkit.
Parsed<backend::FileDialogRequest> chooser_request(backend::FileDialogMode mode,
                                                   const PluginCommandCall& call) {
  auto args = core::object_args(call.args);
  if (!args) return std::unexpected(args.error());
  json options = json::object();
  if (auto found = (*args)->find("options"); found != (*args)->end() && !found->is_null()) {
    if (!found->is_object()) return std::unexpected(std::string("key options must be an object"));
    options = *found;
  }
  backend::FileDialogRequest request{.mode = mode, .parent = core::window_id_of(call.window)};
  auto title = core::optional_text(options, "title");
  if (!title) return std::unexpected(title.error());
  request.title = *std::move(title);
  auto default_path = core::optional_text(options, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  if (*default_path) request.default_path = **default_path;
  auto filters = filters_arg(options);
  if (!filters) return std::unexpected(filters.error());
  request.filters = *std::move(filters);
  if (mode == backend::FileDialogMode::open) {
    auto multiple = core::optional_flag(options, "multiple");
    if (!multiple) return std::unexpected(multiple.error());
    auto directory = core::optional_flag(options, "directory");
    if (!directory) return std::unexpected(directory.error());
    request.multiple = multiple->value_or(false);
    request.directory = directory->value_or(false);
  }
  return request;
}

// The chosen path, the list of them for a multiple choice, or null when cancelled.
CommandAnswer chosen_answer(const backend::FileDialogRequest& request,
                            const Result<std::vector<std::filesystem::path>>& chosen) {
  if (!chosen) {
    return std::unexpected(
        fmt::format("the file chooser cannot be shown: {}", chosen.error().text));
  }
  if (chosen->empty()) return json(nullptr);
  json paths = json::array();
  for (const std::filesystem::path& path : *chosen) {
    // The page gets JSON text, and a file name on this desktop may be any bytes.
    if (!g_utf8_validate(path.c_str(), -1, nullptr)) {
      return std::unexpected(std::string("the chosen path is not valid UTF-8"));
    }
    paths.push_back(path.string());
  }
  return request.multiple ? paths : paths.front();
}

// A request the page got wrong is answered at once; a good one is shown on a worker, which
// answers once the player has.
template <class Request, class Show>
void show_on_worker(const PluginCommandCall& call, Parsed<Request> request, Show show) {
  if (!request) {
    call.reply.send(std::unexpected(request.error()));
    return;
  }
  detach_task(spawn_task(
      [reply = call.reply, request = *std::move(request), show] { reply.send(show(request)); }));
}

// True when the player chose OK (or Yes), false for every other outcome, as the message
// box facility decides.
CommandAnswer box_answer(const MessageBoxRequest& request) {
  return json(show_message_box_blocking(request));
}

CommandAnswer chooser_answer(const backend::FileDialogRequest& request) {
  return chosen_answer(request, backend::show_file_dialog(request));
}

}  // namespace

bool answer_dialog_command(PluginCommandCall& call) {
  for (const BoxCommand& command : BOX_COMMANDS) {
    if (command.name == call.command) {
      show_on_worker(call, box_request(command, call), box_answer);
      return true;
    }
  }
  if (call.command == "open") {
    show_on_worker(call, chooser_request(backend::FileDialogMode::open, call), chooser_answer);
  } else if (call.command == "save") {
    show_on_worker(call, chooser_request(backend::FileDialogMode::save, call), chooser_answer);
  } else {
    return false;
  }
  return true;
}

}  // namespace hostkit::plugins
