// Keyboard, text and mouse events of SDL2 as window messages (placeholder until input lands).
#include "platform/sdl/sdl_window.h"

namespace kbz::platform {

bool TranslateInputEvent(const SDL_Event&, SdlWindow&) { return false; }

}  // namespace kbz::platform
