// What every backend shares. (The table the backends are chosen from is in backend_table.cpp.)
#include "platform/backend.h"

#include "platform/display.h"

namespace kbz::platform {

void Backend::RunPasses(const std::function<PassResult()>& pass, const std::function<void()>& done) {
  while (pass() == PassResult::Continue) {
  }
  done();
}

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
