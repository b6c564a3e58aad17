// Work that runs every so many milliseconds beside the passes (the mixer's feeding): started and stopped
// through this contract, and run the platform's way: on a thread of its own where the platform has threads,
// or cooperatively, from the passes and the sound device's output, where it has none.
#pragma once

#include <cstdint>
#include <functional>

namespace kbz::platform {

// A task started through Periodic::Start; owned by the Periodic that started it until Stop.
class PeriodicTask {
 public:
  virtual ~PeriodicTask() = default;
};

class Periodic {
 public:
  virtual ~Periodic() = default;

  // Calls step at once and then every periodMs (at least 1) milliseconds of the platform's clock, each period counted
  // from the moment the previous step ran, until Stop. With threads: on a thread started through
  // Clock::StartThread that sleeps periodMs between steps, so the step runs beside the caller's thread and
  // shares data with it only under locks. Cooperatively: on the thread that runs the passes, while time moves
  // (a pass begins, a sleep of that thread, the sound device's output), never inside another step. Never null.
  virtual PeriodicTask* Start(uint32_t periodMs, std::function<void()> step) = 0;

  // Ends the task and frees it: its step runs no more once Stop returns. The task ends where its next step
  // was due (a thread leaves its loop when it wakes from its sleep), and Stop waits for that in sleeps of
  // 10 ms on the clock, so a headless run moves its virtual time the same way in both modes. Call it from
  // the thread that started the task, holding no lock the step takes. A null task is nothing to stop.
  virtual void Stop(PeriodicTask* task) = 0;
};

}  // namespace kbz::platform
