// The headless dialogs of one kind (message boxes, file choosers): each shown one is
// recorded in order and answered by the test's responder.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace hostkit::headless {

template <class Shown, class Answer>
class DialogRecorder {
 public:
  using Responder = std::function<Answer(const Shown&)>;

  void set_responder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  void forget() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    responder_ = nullptr;
  }
  // Records the dialog and answers it, with `unanswered` when there is no responder.
  Answer show(const Shown& dialog, Answer unanswered) {
    Responder responder;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back(dialog);
      responder = responder_;
    }
    // The responder runs unlocked: it may wait for the test, open further dialogs or
    // inject other events.
    if (!responder) return unanswered;
    return responder(dialog);
  }

 private:
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<Shown> shown_;
};

}  // namespace hostkit::headless
