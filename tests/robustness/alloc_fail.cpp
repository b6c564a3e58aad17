// The allocation-failure hook: malloc, calloc, realloc and free of the test binary. They forward to the
// allocator that would otherwise serve the process (a sanitizer's when one is linked, else the C library's),
// so the sanitizers keep seeing every block.
#include "alloc_fail.h"

#include <link.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
// The sanitizers' own entry points, present only when one is linked.
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
// The C library's allocator.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

// Armed state of this thread only: other threads (the mixer's feeding thread) allocate undisturbed.
thread_local bool t_armed = false;
thread_local int64_t t_count = 0;
thread_local int64_t t_failAt = 0;
thread_local bool t_failed = false;
thread_local bool t_ownCodeOnly = false;
std::atomic<bool> g_wrapperSeen{false};

// The executable code of the test binary itself, found once (dl_iterate_phdr does not allocate).
uintptr_t g_ownStart = 0, g_ownEnd = 0;

int FindOwnCode(dl_phdr_info* info, size_t, void*) {
  // The first object listed is the program itself.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (g_ownStart == 0 || start < g_ownStart) g_ownStart = start;
    if (start + ph.p_memsz > g_ownEnd) g_ownEnd = start + ph.p_memsz;
  }
  return 1;
}

bool FromOwnCode(void* caller) {
  const auto address = reinterpret_cast<uintptr_t>(caller);
  return address >= g_ownStart && address < g_ownEnd;
}

// Blocks handed out while armed: a fixed open-addressed table, since the hook cannot allocate.
constexpr size_t kSlots = 1 << 16;
void* g_blocks[kSlots];
int64_t g_live = 0;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
void* const kTombstone = reinterpret_cast<void*>(1);

struct TableLock {
  TableLock() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~TableLock() { g_lock.clear(std::memory_order_release); }
};

size_t SlotOf(void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 48; }

void Remember(void* p) {
  TableLock lock;
  for (size_t i = SlotOf(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (g_blocks[i] == nullptr || g_blocks[i] == kTombstone) {
      g_blocks[i] = p;
      ++g_live;
      return;
    }
  }
  std::abort();  // more live blocks than the table holds
}

void Forget(void* p) {
  if (p == nullptr) return;
  TableLock lock;
  if (g_live == 0) return;
  for (size_t i = SlotOf(p), n = 0; n < kSlots && g_blocks[i] != nullptr; i = (i + 1) % kSlots, ++n) {
    if (g_blocks[i] == p) {
      g_blocks[i] = kTombstone;
      --g_live;
      return;
    }
  }
}

// True when this allocation, asked for from caller, is to fail.
bool Refuse(void* caller) {
  g_wrapperSeen.store(true, std::memory_order_relaxed);
  if (!t_armed) return false;
  if (t_ownCodeOnly && !FromOwnCode(caller)) return false;
  ++t_count;
  if (t_failAt > 0 && t_count == t_failAt) {
    t_failed = true;
    return true;
  }
  return false;
}

void* RealMalloc(size_t n) { return __interceptor_malloc != nullptr ? __interceptor_malloc(n) : __libc_malloc(n); }
void* RealCalloc(size_t c, size_t n) {
  return __interceptor_calloc != nullptr ? __interceptor_calloc(c, n) : __libc_calloc(c, n);
}
void* RealRealloc(void* p, size_t n) {
  return __interceptor_realloc != nullptr ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}
void RealFree(void* p) {
  if (__interceptor_free != nullptr)
    __interceptor_free(p);
  else
    __libc_free(p);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  if (Refuse(__builtin_return_address(0))) return nullptr;
  void* p = RealMalloc(n);
  if (p != nullptr && t_armed) Remember(p);
  return p;
}

void* calloc(size_t count, size_t n) {
  if (Refuse(__builtin_return_address(0))) return nullptr;
  void* p = RealCalloc(count, n);
  if (p != nullptr && t_armed) Remember(p);
  return p;
}

void* realloc(void* old, size_t n) {
  if (Refuse(__builtin_return_address(0))) return nullptr;  // the old block stays valid, as a real failure leaves it
  void* p = RealRealloc(old, n);
  if (p != nullptr && p != old) {
    Forget(old);
    if (t_armed) Remember(p);
  }
  return p;
}

void free(void* p) {
  Forget(p);
  RealFree(p);
}

}  // extern "C"

// operator new is counted and remembered but never failed: C++ containers can only report a failure by
// throwing, and the loaders' contract is a null result and a log line, so failures are injected where the
// loaders can see them, at the C allocation calls.
namespace {
void* NewBlock(size_t n) {
  void* p = RealMalloc(n != 0 ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  if (t_armed) Remember(p);
  return p;
}
}  // namespace

void* operator new(size_t n) { return NewBlock(n); }
void* operator new[](size_t n) { return NewBlock(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return NewBlock(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

namespace kbz::test {

void ArmAllocations(int64_t failAt, AllocationScope scope) {
  if (g_ownEnd == 0) dl_iterate_phdr(FindOwnCode, nullptr);
  {
    TableLock lock;
    for (void*& slot : g_blocks) slot = nullptr;
    g_live = 0;
  }
  t_count = 0;
  t_failAt = failAt;
  t_failed = false;
  t_ownCodeOnly = scope == AllocationScope::kOwnCode;
  t_armed = true;
}

int64_t DisarmAllocations() {
  t_armed = false;
  return t_count;
}

bool AllocationFailed() { return t_failed; }

int64_t LiveArmedBlocks() {
  TableLock lock;
  return g_live;
}

bool AllocationHookActive() {
  void* volatile p = std::malloc(1);
  std::free(p);
  return g_wrapperSeen.load(std::memory_order_relaxed);
}

}  // namespace kbz::test
