// Periodic work on threads: each task has a thread of its own, started through the clock, that runs the step
// and sleeps the period on the clock, until told to stop. What every backend with threads uses.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/periodic.h"

namespace kbz::platform {

class ThreadPeriodic : public Periodic {
 public:
  explicit ThreadPeriodic(Clock& clock) : clock_(clock) {}
  ThreadPeriodic(const ThreadPeriodic&) = delete;
  ThreadPeriodic& operator=(const ThreadPeriodic&) = delete;
  // Stops the tasks still running.
  ~ThreadPeriodic() override;

  PeriodicTask* Start(uint32_t periodMs, std::function<void()> step) override;
  void Stop(PeriodicTask* task) override;

 private:
  struct Task : PeriodicTask {
    std::atomic<bool> stop{false};
    std::atomic<bool> running{true};  // set before the thread exists, so that a stop never misses it
    std::thread thread;
  };

  Clock& clock_;
  std::mutex mutex_;  // tasks_
  std::vector<std::unique_ptr<Task>> tasks_;
};

}  // namespace kbz::platform
