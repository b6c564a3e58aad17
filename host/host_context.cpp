// The current host context.
#include "host/host_context.h"

namespace kbz {

namespace {
HostContext* g_current = nullptr;
}  // namespace

HostContext& CurrentHost() { return *g_current; }
void SetCurrentHost(HostContext* context) { g_current = context; }

ModuleSettings& Settings() {
  static ModuleSettings none;  // read before a services table exists (unit tests)
  return g_current != nullptr && g_current->services != nullptr ? g_current->services->settings : none;
}

}  // namespace kbz
