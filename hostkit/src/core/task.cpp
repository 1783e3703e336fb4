/*
 * Runs tasks on a small shared pool of detached worker threads and lets callers wait for them.
 * spawn_task wraps each task so that, when it returns or ends through a fatal stop, it marks the
 * shared state finished under its mutex and wakes any waiters. TaskHandle::wait and finished read
 * that same state. Queued jobs are taken from the front of the queue.
 */
#include "hostkit/task.hpp"

#include <fmt/format.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/fatal_stop.hpp"

namespace hostkit {

struct TaskHandle::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
};

namespace {

// Each open help box holds a worker, so a few are kept; further tasks wait their turn.
constexpr int WORKER_COUNT = 4;

class WorkerPool {
 public:
  void submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // Workers start under the lock on the first submit, which starts all of them; later submits
    // only queue.
    if (workers_started_ == 0) start_workers();
    jobs_.push_back(std::move(job));
    wake_.notify_one();
  }

 private:
  void start_workers() {
    for (; workers_started_ < WORKER_COUNT; ++workers_started_) {
      std::thread([this, number = workers_started_ + 1] {
        std::string name = fmt::format("hostkit-worker-{}", number);
        core::name_current_thread(name.c_str());
        work();
      }).detach();
    }
  }

  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        // The predicate sends this worker back to sleep after a spurious wake, or when another
        // worker has already taken the job.
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  int workers_started_ = 0;
};

WorkerPool& pool() {
  // Never destroyed: detached workers use it until the process ends.
  static auto* workers = new WorkerPool;
  return *workers;
}

}  // namespace

TaskHandle spawn_task(std::function<void()> task) {
  auto state = std::make_shared<TaskHandle::State>();
  pool().submit([state, task = std::move(task)] {
    try {
      task();
    } catch (const core::FatalStop&) {
      // A fatal stop inside a task ends only that task.
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->ended.notify_all();
  });
  return TaskHandle(state);
}

// Dropping the handle leaves the task running; the job keeps its own share of the state.
void detach_task(TaskHandle handle) { (void)handle; }

void TaskHandle::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [this] { return state_->finished; });
}

bool TaskHandle::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

}  // namespace hostkit
