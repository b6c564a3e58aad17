// The virtual clock and its deterministic scheduling of sleeping threads.
#include "platform/headless/headless_clock.h"

namespace kbz::platform {

namespace {
// Worker ids start at 1 (nextId_), so 0 marks the driving thread.
thread_local int t_workerId = 0;  // nonzero on threads started through StartThread
}

uint32_t HeadlessClock::Milliseconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<uint32_t>(now_);
}

uint64_t HeadlessClock::Now() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void HeadlessClock::AddListener(Listener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.push_back(std::move(listener));
}

void HeadlessClock::Sleep(uint32_t ms) {
  if (t_workerId != 0)
    WorkerSleep(t_workerId, ms);
  else
    Advance(ms);
}

// Example: at now_ 100, a 30 ms sleep sets wake to 130. The notify lets the driver, waiting in
// Advance or StartThread for sleeping or done, go on; the worker then blocks until Advance clears
// sleeping at its wake time.
void HeadlessClock::WorkerSleep(int id, uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[id];
  w.wake = now_ + ms;
  w.sleeping = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !workers_[id].sleeping; });
}

// Listeners are copied under the lock and called outside it, so one may call Now or AddListener
// without deadlock; an empty or backward span is skipped.
void HeadlessClock::Notify(uint64_t from, uint64_t to) {
  if (to <= from) return;
  std::vector<Listener> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners = listeners_;
  }
  for (const Listener& l : listeners) l(from, to);
}

void HeadlessClock::RunCooperative(CooperativePeriodic* periodic) { cooperative_ = periodic; }

void HeadlessClock::Advance(uint32_t ms) {
  uint64_t target = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The target is fixed before anything runs, so time a worker spends sleeping during this call
    // does not extend it.
    target = now_ + ms;
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->second.done)
        it = workers_.erase(it);
      else
        ++it;
    }
  }
  for (;;) {
    int next = 0;
    uint64_t wake = 0;
    uint64_t from = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      from = now_;
      for (auto& [id, w] : workers_) {
        // The map is ordered by id and the test is strict, so of workers due at the same instant
        // the lowest id runs first.
        if (w.sleeping && !w.done && w.wake <= target && (next == 0 || w.wake < wake)) {
          next = id;
          wake = w.wake;
        }
      }
    }
    // A cooperative step comes due like a sleeping thread (after one due at the same time).
    bool cooperative = false;
    uint32_t due = 0;
    if (cooperative_ != nullptr && cooperative_->NextDue(&due)) {
      // The due time is in 32-bit milliseconds, so it is compared as a signed difference from now:
      // from 1000 and due 990 give ahead -10, and the step runs at 1000 at once.
      const int32_t ahead = static_cast<int32_t>(due - static_cast<uint32_t>(from));
      const uint64_t at = from + static_cast<uint64_t>(ahead > 0 ? ahead : 0);
      // Strictly earlier only: a worker due at the same instant runs before the cooperative step.
      if (at <= target && (next == 0 || at < wake)) {
        cooperative = true;
        wake = at;
      }
    }
    if (next == 0 && !cooperative) break;
    // Listeners see the span up to the wake time before now_ reaches it.
    Notify(from, wake);
    if (cooperative) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wake > now_) now_ = wake;
      }
      cooperative_->RunDue();
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake > now_) now_ = wake;
    workers_[next].sleeping = false;
    changed_.notify_all();
    // Only one worker runs at a time: the driver waits until the released worker sleeps again or
    // finishes.
    changed_.wait(lock, [&] {
      const Worker& w = workers_[next];
      return w.sleeping || w.done;
    });
  }
  uint64_t from = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    from = now_;
  }
  // What is left of the span, from the last wake time to the target, goes to the listeners before
  // now_ reaches the target.
  Notify(from, target);
  std::lock_guard<std::mutex> lock(mutex_);
  if (target > now_) now_ = target;
}

std::thread HeadlessClock::StartThread(std::function<void()> body) {
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextId_++;
    // The worker is registered before its thread exists, so the wait below cannot miss it.
    workers_[id] = Worker{};
  }
  std::thread thread([this, id, body = std::move(body)] {
    t_workerId = id;
    body();
    std::lock_guard<std::mutex> lock(mutex_);
    workers_[id].done = true;
    changed_.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  // The driver blocks until the new thread first sleeps or ends, so the body's opening part always
  // runs before the caller continues.
  changed_.wait(lock, [&] {
    const Worker& w = workers_[id];
    return w.sleeping || w.done;
  });
  return thread;
}

}  // namespace kbz::platform
