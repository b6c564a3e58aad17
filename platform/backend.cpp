// What the backend contract holds of its own: the display put back after a fault, and the command line's
// numbers. (The table the backends are chosen from is in backend_table.cpp; what backends share is in common/.)
#include "platform/backend.h"

#include "platform/display.h"

namespace kbz::platform {

void Backend::RestoreDisplayAfterFault() {
  if (Display* d = display()) d->RestoreDisplayMode();
}

bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty() || text.size() > 18) return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

}  // namespace kbz::platform
