// The headless cursors (placeholder until its implementation lands).
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

std::unique_ptr<Cursors> CreateHeadlessCursors(HeadlessContext&) { return nullptr; }

}  // namespace kbz::platform
