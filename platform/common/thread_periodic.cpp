// Periodic work on threads of its own, sleeping on the platform's clock.
#include "platform/common/thread_periodic.h"

#include <algorithm>

namespace kbz::platform {

ThreadPeriodic::~ThreadPeriodic() {
  for (;;) {
    Task* task = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) break;
      task = tasks_.back().get();
    }
    Stop(task);
  }
}

PeriodicTask* ThreadPeriodic::Start(uint32_t periodMs, std::function<void()> step) {
  auto owned = std::make_unique<Task>();
  Task* task = owned.get();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(owned));
  }
  Clock& clock = clock_;
  if (periodMs == 0) periodMs = 1;
  task->thread = clock_.StartThread([task, periodMs, &clock, step = std::move(step)] {
    while (!task->stop.load()) {
      step();
      if (task->stop.load()) break;
      clock.Sleep(periodMs);
    }
    task->running.store(false);
  });
  return task;
}

void ThreadPeriodic::Stop(PeriodicTask* handle) {
  if (handle == nullptr) return;
  Task* task = static_cast<Task*>(handle);
  task->stop.store(true);
  // Time passes on the platform's clock (a headless run's virtual clock wakes the thread) until the thread
  // has left its loop.
  while (task->running.load()) clock_.Sleep(10);
  if (task->thread.joinable()) task->thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.get() == task; });
  if (it != tasks_.end()) tasks_.erase(it);
}

}  // namespace kbz::platform
