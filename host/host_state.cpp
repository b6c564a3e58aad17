// The host-wide state.
#include "host/host_state.h"

namespace kbz {

HostState g_host;

namespace {
ModuleSettings g_noSettings;  // read before a services table exists (unit tests)
}

ModuleSettings& Settings() { return g_host.services != nullptr ? g_host.services->settings : g_noSettings; }

}  // namespace kbz
