// Helpers of the audio benchmarks: thread CPU time and the median of a few rounds.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace kbz::bench {

// CPU time of the calling thread in seconds.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace kbz::bench
