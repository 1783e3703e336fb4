// The async run time: tasks on named worker threads.
#pragma once

#include <functional>
#include <memory>

namespace hostkit {

// A running task. Dropping the handle does not cancel the task.
class TaskHandle {
 public:
  struct State;
  explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Blocks until the task has ended (normally or by a fatal stop inside it).
  void wait() const;
  bool finished() const;

 private:
  std::shared_ptr<State> state_;
};

// Runs the task on a worker thread. A fatal stop inside it ends only the task.
TaskHandle spawn_task(std::function<void()> task);
// Lets the task run on without anyone waiting for it.
void detach_task(TaskHandle handle);

}  // namespace hostkit
