// Periodic work run from the passes, on the thread that runs them.
#include "platform/common/cooperative_periodic.h"

#include <algorithm>

namespace kbz::platform {

namespace {

// Whether time a has come by time b on the clock's wrapping millisecond counter.
bool Reached(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a) >= 0; }

}  // namespace

CooperativePeriodic::~CooperativePeriodic() = default;

PeriodicTask* CooperativePeriodic::Start(uint32_t periodMs, std::function<void()> step) {
  auto owned = std::make_unique<Task>();
  Task* task = owned.get();
  task->period = periodMs > 0 ? periodMs : 1;
  task->step = std::move(step);
  tasks_.push_back(std::move(owned));
  const bool nested = running_;
  running_ = true;
  task->step();
  running_ = nested;
  if (Listed(task)) task->due = clock_.Milliseconds() + task->period;
  return task;
}

void CooperativePeriodic::Stop(PeriodicTask* handle) {
  if (handle == nullptr) return;
  Task* task = static_cast<Task*>(handle);
  if (!Listed(task)) return;
  if (running_) {
    Remove(task);
    return;
  }
  task->stopping = true;
  while (Listed(task)) {
    clock_.Sleep(10);
    RunDue();
  }
}

void CooperativePeriodic::RunDue() {
  if (running_) return;
  const uint32_t now = clock_.Milliseconds();
  std::vector<Task*> due;
  for (const auto& task : tasks_)
    if (Reached(task->due, now)) due.push_back(task.get());
  for (Task* task : due) {
    if (!Listed(task)) continue;  // stopped by an earlier step
    if (task->stopping) {
      Remove(task);
      continue;
    }
    running_ = true;
    task->step();
    running_ = false;
    if (Listed(task)) task->due = clock_.Milliseconds() + task->period;
  }
}

bool CooperativePeriodic::NextDue(uint32_t* ms) {
  if (running_ || tasks_.empty()) return false;
  const uint32_t now = clock_.Milliseconds();
  bool any = false;
  uint32_t earliest = 0;
  for (const auto& task : tasks_) {
    // Compared as distances from now, so that the counter's wrap orders them right.
    if (!any || static_cast<int32_t>(task->due - now) < static_cast<int32_t>(earliest - now)) earliest = task->due;
    any = true;
  }
  *ms = earliest;
  return any;
}

bool CooperativePeriodic::Listed(const Task* task) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.get() == task; });
}

void CooperativePeriodic::Remove(const Task* task) {
  const auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.get() == task; });
  if (it != tasks_.end()) tasks_.erase(it);
}

}  // namespace kbz::platform
