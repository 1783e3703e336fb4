// Dialogs that answer through a signal, with a caller that waits for the answer.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "seam/backend.hpp"
#include "seam/loop_thread.hpp"
#include "window_record.hpp"

namespace hostkit::gtk {

template <class Answer>
using AnswerSink = std::function<void(Answer)>;

// `open` shows the dialog on the loop thread and hands its answer to the sink once, later.
// On the loop thread the caller waits in a nested loop, while hostkit's core holds its own
// callbacks back; from another thread the dialog is opened on the loop thread, which goes on
// running, and the caller waits for the answer where it is.
template <class Answer>
Answer wait_for_dialog(std::function<void(AnswerSink<Answer>)> open) {
  if (backend::on_loop_thread()) {
    std::optional<Answer> answer;
    GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
    open([&](Answer given) {
      answer = std::move(given);
      g_main_loop_quit(nested);
    });
    if (!answer) g_main_loop_run(nested);
    g_main_loop_unref(nested);
    return *std::move(answer);
  }
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  backend::post_to_loop([open = std::move(open), promise] {
    open([promise](Answer given) { promise->set_value(std::move(given)); });
  });
  return answer.get();
}

// The GtkWindow of a live hostkit window, for dialogs that belong to it; nullptr otherwise.
// On the loop thread.
inline GtkWindow* parent_window(const std::optional<backend::WindowId>& parent) {
  if (!parent) return nullptr;
  WindowRecord* record = find_record(*parent);
  return record ? record->window : nullptr;
}

}  // namespace hostkit::gtk
