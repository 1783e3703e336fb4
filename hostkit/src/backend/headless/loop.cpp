// The headless event loop: a queue of closures on the thread that runs it.
#include "desktop_state.hpp"
#include "seam/backend.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::backend {

using headless::desktop;

Result<void> initialize(const LoopStart&) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("initialize")) return std::unexpected(*failure);
  return {};
}

// Quit is checked before the queues, so messages still pending when quit_loop is called never run.
// Posted messages come before idle steps, so an idle step runs only on a turn with an empty
// message queue. The closure runs outside the lock so that it may post_to_loop itself.
void run_loop() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto& state = desktop();
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(state.loop_mutex);
      state.loop_wake.wait(lock, [&] {
        return state.quit_requested || !state.messages.empty() || !state.idle_steps.empty();
      });
      if (state.quit_requested) return;
      auto& source = state.messages.empty() ? state.idle_steps : state.messages;
      next = std::move(source.front());
      source.pop_front();
    }
    next();
  }
}

void quit_loop() {
  std::lock_guard lock(desktop().loop_mutex);
  desktop().quit_requested = true;
  desktop().loop_wake.notify_all();
}

void post_to_loop(std::function<void()> message) {
  std::lock_guard lock(desktop().loop_mutex);
  desktop().messages.push_back(std::move(message));
  desktop().loop_wake.notify_all();
}

// Records the duration for recorded_sleeps instead of sleeping, so a test runs without real
// delays.
void sleep_for(std::chrono::milliseconds duration) {
  std::lock_guard lock(desktop().mutex);
  desktop().sleeps.push_back(duration);
}

std::filesystem::path user_data_dir() {
  std::lock_guard lock(desktop().mutex);
  return desktop().user_data_dir;
}

std::string local_address() { return "http://hostkit.localhost/"; }

std::vector<std::string> custom_protocols() { return {}; }

std::string transport_script() { return {}; }

}  // namespace hostkit::backend
