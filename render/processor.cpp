// The processor feature word that chooses the blitter set.
#include "platform/cpu_features.h"
#include "render/blitters.h"

namespace kbz {

uint32_t GetProcessorFeatures() {
#if defined(__ARM_NEON) || defined(__aarch64__) || defined(__ALTIVEC__) || defined(__VSX__) || \
    defined(__riscv_vector) || defined(__mips_msa) || defined(__wasm_simd128__) || defined(__loongarch_sx)
  // Processors other than x86 have no such word: report the packed-integer bit when the build targets a
  // packed-integer vector extension, so they get the full set.
  return kFeaturePackedInteger;
#else
  // The x86 word as the processor reports it; 0 elsewhere, which gives the reduced set.
  return platform::CpuIdFeatureWord();
#endif
}

}  // namespace kbz
