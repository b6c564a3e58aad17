// The checks of the Windows backend's test programs (they run under Wine, without the test framework): each
// failed check prints its line and counts; the program's exit code is the count.
#pragma once

#include <cstdio>

namespace kbz::win32test {

inline int g_failures = 0;

inline void Report(bool ok, const char* what, const char* file, int line) {
  if (!ok) {
    ++g_failures;
    std::printf("FAIL %s:%d: %s\n", file, line, what);
    std::fflush(stdout);
  }
}

}  // namespace kbz::win32test

#define KBZ_CHECK(condition) ::kbz::win32test::Report((condition), #condition, __FILE__, __LINE__)
