// The virtual clock: sleeping threads run at their exact virtual wake times, one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace kbz::platform
