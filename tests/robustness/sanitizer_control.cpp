// Negative controls of the sanitizer builds: each mode commits one fault that the build's sanitizer must
// report, so that a build which silently lost its sanitizer fails its tests instead of passing them all.
//   sanitizer_control address    reads one element past a heap block
//   sanitizer_control divide     divides a float by zero (float-divide-by-zero is switched on)
//   sanitizer_control overflow   overflows a signed integer
//   sanitizer_control leak       loses a heap block
//   sanitizer_control race       two threads write one variable unguarded
// After the fault it prints "continued after the fault": with no recovery that line never appears. (A leak is
// found at exit, after that line; it has no such check.)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Opaque to the optimiser, so the faults are not folded away at compile time.
template <typename T>
T Opaque(T value) {
  volatile T v = value;
  return v;
}

int Address() {
  int* block = static_cast<int*>(std::malloc(4 * sizeof(int)));
  for (int i = 0; i < 4; ++i) block[i] = i;
  const int index = Opaque(4);
  const int value = block[index];
  std::free(block);
  return value;
}

int Divide() {
  const float zero = Opaque(0.0f);
  return static_cast<int>(Opaque(1.0f) / zero > 0.0f);
}

int Overflow() {
  const int big = Opaque(2147483647);
  return big + Opaque(1);
}

int Leak() {
  void* volatile lost = std::malloc(77);
  std::memset(lost, 1, 77);
  lost = nullptr;
  return 0;
}

int g_shared = 0;

int Race() {
  std::thread other([] {
    for (int i = 0; i < 1000; ++i) g_shared = g_shared + 1;
  });
  for (int i = 0; i < 1000; ++i) g_shared = g_shared + 1;
  other.join();
  return g_shared;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sanitizer_control address|divide|overflow|leak|race\n");
    return 2;
  }
  struct Mode {
    const char* name;
    int (*fault)();
  };
  const Mode modes[] = {
      {"address", Address}, {"divide", Divide}, {"overflow", Overflow}, {"leak", Leak}, {"race", Race}};
  for (const Mode& m : modes) {
    if (std::strcmp(argv[1], m.name) != 0) continue;
    const int result = m.fault();
    if (m.fault == Leak) return 0;
    std::printf("continued after the fault (%d)\n", result);
    std::fflush(stdout);
    return 0;
  }
  std::fprintf(stderr, "sanitizer_control: unknown mode '%s'\n", argv[1]);
  return 2;
}
