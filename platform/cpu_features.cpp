// Processor detection, the KEBZO_CPU override and the test hook. The only file that asks an x86 processor
// directly; other processors run the portable code.
#include "platform/cpu_features.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
// Set to 1 only where the compiler targets x86 (64- or 32-bit); every x86-only branch below is
// compiled out elsewhere.
#define KBZ_CPU_X86 1
#else
#define KBZ_CPU_X86 0
#endif

namespace kbz::platform {

namespace {

// Climbs the ladder and returns at the first missing step, so a level is reported only if every
// level below it is supported too. For example, a processor with SSSE3 but without AVX2 gives
// Ssse3, and one that has AVX2 but lacks any one of the five AVX-512 subsets gives Avx2.
CpuLevel Detect() {
#if KBZ_CPU_X86
  // The runtime's answers include whether the system saves the wider registers. May run before the runtime's
  // own initialisation, hence the explicit call.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return CpuLevel::Scalar;
  if (!__builtin_cpu_supports("ssse3")) return CpuLevel::Sse2;
  if (!__builtin_cpu_supports("avx2")) return CpuLevel::Ssse3;
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512cd") || !__builtin_cpu_supports("avx512dq") || !__builtin_cpu_supports("avx512vl"))
    return CpuLevel::Avx2;
  return CpuLevel::Avx512;
#else
  return CpuLevel::Scalar;
#endif
}

constexpr int kNotForced = -1;
// Holds kNotForced or a CpuLevel stored as its int value. It is atomic so that CpuLevelInUse can
// read it without a lock; the release stores below pair with the acquire load there.
std::atomic<int> g_forced{kNotForced};

// The lock and the list are function-local statics, so they are built at their first call whatever
// the order of static initialisation across files.
std::mutex& ListenerLock() {
  static std::mutex lock;
  return lock;
}

std::vector<CpuLevelListener>& Listeners() {
  static std::vector<CpuLevelListener> listeners;
  return listeners;
}

// DetectedCpuLevel() capped by KEBZO_CPU, decided at the first call.
CpuLevel ChosenLevel() {
  // The lambda runs once, at the first call, even with several threads calling. A change to
  // KEBZO_CPU after that has no effect.
  static const CpuLevel chosen = [] {
    const char* value = std::getenv("KEBZO_CPU");
    bool known = true;
    const CpuLevel level = CpuLevelFromSetting(DetectedCpuLevel(), value, &known);
    if (!known)
      std::fprintf(stderr, "kebzo: KEBZO_CPU=%.*s is not scalar, sse2, ssse3, avx2 or avx512; ignored\n", 32, value);
    return level;
  }();
  return chosen;
}

// Copies the listeners under the lock and calls them after releasing it. A listener may therefore
// call AddCpuLevelListener without deadlocking on the non-recursive mutex.
void Notify() {
  std::vector<CpuLevelListener> listeners;
  {
    std::lock_guard<std::mutex> hold(ListenerLock());
    listeners = Listeners();
  }
  const CpuLevel level = CpuLevelInUse();
  for (CpuLevelListener listener : listeners) listener(level);
}

}  // namespace

CpuLevel DetectedCpuLevel() {
  static const CpuLevel detected = Detect();
  return detected;
}

CpuLevel CpuLevelInUse() {
  const int forced = g_forced.load(std::memory_order_acquire);
  // A forced level takes precedence over the one chosen from the processor and KEBZO_CPU.
  return forced == kNotForced ? ChosenLevel() : static_cast<CpuLevel>(forced);
}

const char* CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::Scalar:
      return "scalar";
    case CpuLevel::Sse2:
      return "sse2";
    case CpuLevel::Ssse3:
      return "ssse3";
    case CpuLevel::Avx2:
      return "avx2";
    case CpuLevel::Avx512:
      return "avx512";
  }
  // Reached only for a value that is none of the enumerators.
  return "?";
}

bool ParseCpuLevel(const char* name, CpuLevel* level) {
  if (name == nullptr) return false;
  // The comparison is exact and case-sensitive, so "AVX2" names no level.
  for (CpuLevel candidate : kCpuLevels) {
    if (std::strcmp(name, CpuLevelName(candidate)) == 0) {
      *level = candidate;
      return true;
    }
  }
  return false;
}

CpuLevel CpuLevelFromSetting(CpuLevel detected, const char* value, bool* known) {
  *known = true;
  if (value == nullptr || value[0] == '\0') return detected;
  CpuLevel named = detected;
  if (!ParseCpuLevel(value, &named)) {
    *known = false;
    return detected;
  }
  // Compares the underlying values. With detected Avx2, "avx512" gives Avx2 and "sse2" gives Sse2.
  return std::min(named, detected);
}

uint32_t CpuIdFeatureWord() {
#if KBZ_CPU_X86
  // Processors without the identification instruction (the 386 and early 486) report nothing.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Returns 0 when leaf 1 is not available.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return edx;
#else
  return 0;
#endif
}

CpuLevel ForceCpuLevelForTesting(CpuLevel level) {
  // Caps the forced level at the detected one. Forcing Avx512 on an Avx2 processor stores and
  // returns Avx2.
  const CpuLevel capped = std::min(level, DetectedCpuLevel());
  g_forced.store(static_cast<int>(capped), std::memory_order_release);
  Notify();
  return capped;
}

void ReleaseCpuLevelForTesting() {
  // From here on CpuLevelInUse returns ChosenLevel() again.
  g_forced.store(kNotForced, std::memory_order_release);
  Notify();
}

void AddCpuLevelListener(CpuLevelListener listener) {
  std::lock_guard<std::mutex> hold(ListenerLock());
  // Duplicates are not checked: a listener added twice is called twice by Notify.
  Listeners().push_back(listener);
}

}  // namespace kbz::platform
