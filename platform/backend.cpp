// What every backend shares. (The table the backends are chosen from is in backend_table.cpp.)
#include "platform/backend.h"

#include "platform/display.h"

namespace kbz::platform {

void Backend::RestoreDisplayAfterFault() {
  if (Display* d = display()) d->RestoreDisplayMode();
}

}  // namespace kbz::platform
