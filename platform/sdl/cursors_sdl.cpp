// The SDL2 cursors (placeholder until its implementation lands).
#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

std::unique_ptr<Cursors> CreateSdlCursors(SdlContext&) { return nullptr; }

}  // namespace kbz::platform
