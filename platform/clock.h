// Time, sleeps and threads as the core sees them. Nothing in the core reads time or sleeps except through
// this contract, so headless runs replay exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace kbz::platform {

class Clock {
 public:
  virtual ~Clock() = default;

  // A millisecond counter; only differences between readings (modulo 2^32) mean anything.
  virtual uint32_t Milliseconds() = 0;

  // Asks for 1 ms timer resolution while the main loop runs, and gives it back.
  virtual void BeginPeriod() {}
  virtual void EndPeriod() {}

  // Sleeps the calling thread. Headless: the main thread's sleep advances the virtual clock; another
  // thread's sleep waits until the main thread has moved the clock to its wake time.
  virtual void Sleep(uint32_t ms) = 0;

  // Waits until the counter reads anything but since and returns that reading: how a pass waits for the next
  // millisecond. It sleeps, never spins: by default 1 ms at a time (a virtual clock moves by that sleep).
  virtual uint32_t WaitForTick(uint32_t since) {
    uint32_t now = Milliseconds();
    while (now == since) {
      Sleep(1);
      now = Milliseconds();
    }
    return now;
  }

  // Starts a thread that sleeps through this clock (platform/periodic.h's threads are started here). Headless: returns
  // only once the new thread has reached its first Sleep or ended, so that every run interleaves the threads the same
  // way.
  virtual std::thread StartThread(std::function<void()> body) = 0;
};

}  // namespace kbz::platform
