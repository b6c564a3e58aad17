// The virtual clock of headless runs. Time moves only when the driving thread (the one that did not come
// from StartThread, normally the main thread) sleeps or advances it; threads started through StartThread
// sleep on it and are woken one at a time at their exact virtual wake times, while the driver waits.
// So every run interleaves the threads identically. Cooperative periodic work (RunCooperative) comes due the
// same way: time stops at each due time and the driver runs the steps itself, where a thread would have run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/common/cooperative_periodic.h"

namespace kbz::platform {

class HeadlessClock : public Clock {
 public:
  // Called on the driving thread while no worker runs, each time time moves from one instant to a later
  // one (in milliseconds since the clock started).
  using Listener = std::function<void(uint64_t fromMs, uint64_t toMs)>;

  uint32_t Milliseconds() override;
  void Sleep(uint32_t ms) override;
  std::thread StartThread(std::function<void()> body) override;

  // Moves the clock forward by ms, running every worker whose wake time is reached, in order.
  void Advance(uint32_t ms);
  uint64_t Now();
  void AddListener(Listener listener);
  // Runs that periodic work's steps at their due times while time moves; null: none.
  void RunCooperative(CooperativePeriodic* periodic);

 private:
  struct Worker {
    uint64_t wake = 0;
    bool sleeping = false;
    bool done = false;
  };

  void WorkerSleep(int id, uint32_t ms);
  void Notify(uint64_t from, uint64_t to);

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_ = 0;
  int nextId_ = 1;
  std::map<int, Worker> workers_;
  std::vector<Listener> listeners_;
  CooperativePeriodic* cooperative_ = nullptr;  // used by the driving thread only
};

}  // namespace kbz::platform
