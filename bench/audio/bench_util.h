// Helpers of the audio benchmarks: thread CPU time.
#pragma once

#include <time.h>

namespace kbz::bench {

// CPU time of the calling thread in seconds.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace kbz::bench
