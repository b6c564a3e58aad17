// The process-wide current backend. (The table the backends are chosen from is in backend_table.cpp.)
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

namespace kbz::platform {

namespace {
Backend* g_current = nullptr;
}

void Backend::RestoreDisplayAfterFault() {
  if (Display* d = display()) d->RestoreDisplayMode();
}

Backend& Current() {
  if (g_current == nullptr) {
    std::fputs("kebzo: no platform backend in use\n", stderr);
    std::abort();
  }
  return *g_current;
}

bool HasCurrent() { return g_current != nullptr; }

void SetCurrent(Backend* backend) { g_current = backend; }

}  // namespace kbz::platform
