// Periodic work without threads: the tasks wait in a list with the time their next step is due, and the
// platform runs the steps whose time has come on the thread of the passes. What a backend without threads
// uses; the headless backend uses it under --no-threads, with its virtual clock stopping at each due time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/periodic.h"

namespace kbz::platform {

class CooperativePeriodic : public Periodic {
 public:
  explicit CooperativePeriodic(Clock& clock) : clock_(clock) {}
  CooperativePeriodic(const CooperativePeriodic&) = delete;
  CooperativePeriodic& operator=(const CooperativePeriodic&) = delete;
  ~CooperativePeriodic() override;

  // Runs the first step before it returns.
  PeriodicTask* Start(uint32_t periodMs, std::function<void()> step) override;
  // Sleeps on the clock, 10 ms at a time, running what comes due meanwhile, until the task's next step was
  // due; the task ends there without running it. Called from inside a step, the task ends at once.
  void Stop(PeriodicTask* task) override;

  // Runs, once each and in the order they were started, the steps due by the clock's reading. The backend
  // calls it from every pass and from its sound device's output (holding none of the device's locks).
  // Does nothing when called from inside a step.
  void RunDue();
  // The earliest time (in the clock's milliseconds) a step is due or a stopped task ends; false when none,
  // or while a step runs. A virtual clock stops there and calls RunDue.
  bool NextDue(uint32_t* ms);

 private:
  struct Task : PeriodicTask {
    uint32_t period = 0;
    uint32_t due = 0;
    bool stopping = false;
    std::function<void()> step;
  };

  bool Listed(const Task* task) const;
  void Remove(const Task* task);

  Clock& clock_;
  std::vector<std::unique_ptr<Task>> tasks_;
  bool running_ = false;  // a step is under way
};

}  // namespace kbz::platform
