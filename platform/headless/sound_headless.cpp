// The headless sound (placeholder until its implementation lands).
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

std::unique_ptr<SoundDevice> CreateHeadlessSoundDevice(HeadlessContext&) { return nullptr; }

}  // namespace kbz::platform
