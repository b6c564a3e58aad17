// The SDL2 sound (placeholder until its implementation lands).
#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

std::unique_ptr<SoundDevice> CreateSdlSoundDevice(SdlContext&) { return nullptr; }

}  // namespace kbz::platform
