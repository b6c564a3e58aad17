// SDL2 game controllers: slots, names and the pad messages.
#include "platform/sdl/sdl_pads.h"

#include "platform/codes.h"
#include "platform/sdl/sdl_window.h"

namespace kbz::platform {

SdlPads::~SdlPads() {
  if (!open_) return;
  for (SDL_GameController*& c : controllers_) {
    if (c != nullptr) SDL_GameControllerClose(c);
    c = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPads::Open() {
  if (open_) return;
  open_ = true;
  // Without the subsystem there are no pads; the pads' results show it.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) open_ = false;
}

std::string SdlPads::Name(int32_t slot) {
  return slot >= 0 && slot < kPadSlots ? names_[static_cast<size_t>(slot)] : std::string();
}

int32_t SdlPads::SlotOf(SDL_JoystickID id) const {
  for (int32_t slot = 0; slot < kPadSlots; ++slot)
    if (controllers_[slot] != nullptr && ids_[slot] == id) return slot;
  return -1;
}

bool SdlPads::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      if (!open_) return true;
      // which is the device index here; a controller that is already in a slot is not added twice.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
      if (id < 0 || SlotOf(id) >= 0) return true;
      for (int32_t slot = 0; slot < kPadSlots; ++slot) {
        if (controllers_[slot] != nullptr) continue;
        SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which);
        if (c == nullptr) return true;
        controllers_[slot] = c;
        ids_[slot] = id;
        const char* name = SDL_GameControllerName(c);
        names_[slot] = name != nullptr ? name : "";
        window_.Post(Msg::PadConnected, static_cast<uintptr_t>(slot), 0);
        return true;
      }
      return true;  // every slot is taken
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const int32_t slot = SlotOf(event.cdevice.which);
      if (slot < 0) return true;
      SDL_GameControllerClose(controllers_[slot]);
      controllers_[slot] = nullptr;
      ids_[slot] = -1;
      window_.Post(Msg::PadDisconnected, static_cast<uintptr_t>(slot), 0);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int32_t slot = SlotOf(event.cbutton.which);
      // SDL's buttons A to DPAD_RIGHT are numbered as ours; later ones (paddles, touchpad) are left out.
      if (slot < 0 || event.cbutton.button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT) return true;
      window_.Post(event.type == SDL_CONTROLLERBUTTONDOWN ? Msg::PadButtonDown : Msg::PadButtonUp,
                   static_cast<uintptr_t>(slot), event.cbutton.button);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int32_t slot = SlotOf(event.caxis.which);
      if (slot < 0 || event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
      window_.Post(Msg::PadAxis, static_cast<uintptr_t>(slot),
                   MakeLParam(event.caxis.axis, static_cast<uint16_t>(event.caxis.value)));
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      return true;  // the joystick layer under the controllers: their events come as controller events
    default:
      return false;
  }
}

}  // namespace kbz::platform
