// The headless display (placeholder until its implementation lands).
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

std::unique_ptr<Display> CreateHeadlessDisplay(HeadlessContext&) { return nullptr; }

}  // namespace kbz::platform
