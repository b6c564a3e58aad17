// The virtual clock: sleeping threads run at their exact virtual wake times, one at a time; periodic work runs at
// the same times on a thread of its own and cooperatively.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/cooperative_periodic.h"
#include "platform/common/thread_periodic.h"
#include "platform/headless/headless_clock.h"

namespace kbz::platform {
namespace {

TEST(HeadlessClock, WorkersWakeAtTheirVirtualTimesBetweenTheSamePasses) {
  HeadlessClock clock;
  std::vector<std::string> trace;  // only ever written by one thread at a time
  std::atomic<bool> stop{false};
  std::thread worker = clock.StartThread([&] {
    while (!stop) {
      trace.push_back("w" + std::to_string(clock.Milliseconds()));
      clock.Sleep(52);
    }
    trace.push_back("end" + std::to_string(clock.Milliseconds()));
  });
  for (int pass = 0; pass < 8; ++pass) {
    clock.Advance(16);
    trace.push_back("p" + std::to_string(clock.Milliseconds()));
  }
  stop = true;
  clock.Sleep(100);  // the driving thread's sleep advances time and lets the worker see the flag
  worker.join();
  const std::vector<std::string> expected = {"w0",  "p16", "p32",  "p48",  "w52",  "p64",
                                             "p80", "p96", "w104", "p112", "p128", "end156"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(clock.Now(), 228u);
}

TEST(HeadlessClock, ListenersSeeEveryMillisecondExactlyOnce) {
  HeadlessClock clock;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  clock.AddListener([&](uint64_t from, uint64_t to) { spans.emplace_back(from, to); });
  std::atomic<bool> stop{false};
  std::thread worker = clock.StartThread([&] {
    while (!stop) clock.Sleep(7);
  });
  for (int i = 0; i < 5; ++i) clock.Advance(10);
  stop = true;
  clock.Advance(10);
  worker.join();
  ASSERT_FALSE(spans.empty());
  uint64_t at = 0;
  for (const auto& [from, to] : spans) {
    EXPECT_EQ(from, at);
    EXPECT_LT(from, to);
    at = to;
  }
  EXPECT_EQ(at, 60u);
}

// A run of passes with periodic work, as the host makes one: start, passes of 16 ms, an idle sleep, a stop, then
// one more pass. The trace holds each step's time, what the listener (the sound device) saw, and the stop.
std::vector<std::string> PeriodicRun(bool cooperative) {
  HeadlessClock clock;
  ThreadPeriodic threads(clock);
  CooperativePeriodic passes(clock);
  if (cooperative) clock.RunCooperative(&passes);
  Periodic& periodic = cooperative ? static_cast<Periodic&>(passes) : threads;
  std::vector<std::string> trace;  // only ever written by one thread at a time
  clock.AddListener(
      [&](uint64_t from, uint64_t to) { trace.push_back("l" + std::to_string(from) + "-" + std::to_string(to)); });
  clock.Advance(5);
  PeriodicTask* task = periodic.Start(52, [&] { trace.push_back("s" + std::to_string(clock.Milliseconds())); });
  for (int pass = 0; pass < 6; ++pass) {
    clock.Advance(16);
    if (pass == 3) clock.Sleep(20);
  }
  periodic.Stop(task);
  trace.push_back("stopped" + std::to_string(clock.Milliseconds()));
  clock.Advance(16);
  return trace;
}

TEST(HeadlessClock, PeriodicWorkRunsAtTheSameTimesOnAThreadAndFromThePasses) {
  const std::vector<std::string> expected = {"l0-5",     "s5",       "l5-21",      "l21-37",   "l37-53",
                                             "l53-57",   "s57",      "l57-69",     "l69-89",   "l89-105",
                                             "l105-109", "s109",     "l109-121",   "l121-131", "l131-141",
                                             "l141-151", "l151-161", "stopped161", "l161-177"};
  EXPECT_EQ(PeriodicRun(false), expected);
  EXPECT_EQ(PeriodicRun(true), expected);
}

TEST(CooperativePeriodic, StepsRunOnceEachWhenDueInStartOrderAndNotAfterTheirStop) {
  HeadlessClock clock;  // moved by hand, without running the steps itself
  CooperativePeriodic periodic(clock);
  std::vector<std::string> trace;
  PeriodicTask* b = nullptr;
  PeriodicTask* a = periodic.Start(10, [&] { trace.push_back("a" + std::to_string(clock.Milliseconds())); });
  b = periodic.Start(4, [&] {
    trace.push_back("b" + std::to_string(clock.Milliseconds()));
    if (clock.Milliseconds() >= 30) periodic.Stop(b);  // from inside its own step: ends at once
  });
  uint32_t due = 0;
  ASSERT_TRUE(periodic.NextDue(&due));
  EXPECT_EQ(due, 4u);
  clock.Advance(3);
  periodic.RunDue();  // nothing due yet
  clock.Advance(27);  // both late: each runs once, a first, and counts its next period from now
  periodic.RunDue();
  clock.Advance(10);
  periodic.RunDue();
  ASSERT_TRUE(periodic.NextDue(&due));
  EXPECT_EQ(due, 50u);
  periodic.Stop(a);  // sleeps on the clock to a's due time; a ends there without its step
  EXPECT_EQ(clock.Milliseconds(), 50u);
  EXPECT_FALSE(periodic.NextDue(&due));
  const std::vector<std::string> expected = {"a0", "b0", "a30", "b30", "a40"};
  EXPECT_EQ(trace, expected);
}

}  // namespace
}  // namespace kbz::platform
