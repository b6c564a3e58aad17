// What the processor offers: the feature word that chooses the blitter set, and the vector level the inner
// loops run at.
#include "render/blitters.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define KBZ_RENDER_X86 1
#else
#define KBZ_RENDER_X86 0
#endif

namespace kbz {

uint32_t GetProcessorFeatures() {
#if KBZ_RENDER_X86
  // Processors without the identification instruction (the 386 and early 486) report nothing.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return edx;
#elif defined(__ARM_NEON) || defined(__aarch64__) || defined(__ALTIVEC__) || defined(__VSX__) || \
    defined(__riscv_vector) || defined(__mips_msa) || defined(__wasm_simd128__) || defined(__loongarch_sx)
  // Other processors have no such word: report the packed-integer bit when the build targets a
  // packed-integer vector extension, so they get the full set.
  return kFeaturePackedInteger;
#else
  return 0;
#endif
}

bool ProcessorHasAvx2() {
#if KBZ_RENDER_X86
  // Also checks that the system saves the 256-bit registers.
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace kbz
