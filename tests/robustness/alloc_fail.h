// A test-only allocation-failure hook: the test binary that links alloc_fail.cpp replaces malloc, calloc,
// realloc and free with wrappers that count the allocations made on the armed thread, fail the k-th one,
// and remember the blocks handed out while armed until they are freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbz::test {

// Which allocations a round counts and may fail: all of them, or only those asked for by code of the test
// binary itself (the host's code), leaving libraries that do not survive a failed allocation undisturbed.
// Blocks are remembered either way.
enum class AllocationScope { kEverywhere, kOwnCode };

// Starts counting on this thread; failAt > 0 makes the failAt-th allocation (from 1) return null, 0 only
// counts. Forgets the blocks of an earlier round.
void ArmAllocations(int64_t failAt, AllocationScope scope = AllocationScope::kEverywhere);
// Stops counting; returns how many allocations were asked for while armed.
int64_t DisarmAllocations();
// Whether the armed round reached its failing allocation.
bool AllocationFailed();
// Blocks handed out while armed that are not freed yet.
int64_t LiveArmedBlocks();
// False when the wrappers are not the ones in use (the hook would then test nothing).
bool AllocationHookActive();

// Arms for the duration of a scope.
class ArmedAllocations {
 public:
  explicit ArmedAllocations(int64_t failAt, AllocationScope scope = AllocationScope::kEverywhere) {
    ArmAllocations(failAt, scope);
  }
  ~ArmedAllocations() { count_ = DisarmAllocations(); }
  ArmedAllocations(const ArmedAllocations&) = delete;
  ArmedAllocations& operator=(const ArmedAllocations&) = delete;

 private:
  int64_t count_ = 0;
};

}  // namespace kbz::test
