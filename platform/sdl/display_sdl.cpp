// The SDL2 display (placeholder until its implementation lands).
#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

std::unique_ptr<Display> CreateSdlDisplay(SdlContext&) { return nullptr; }

}  // namespace kbz::platform
