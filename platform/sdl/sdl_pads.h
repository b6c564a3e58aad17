// SDL2's game controllers as pad messages. The controller subsystem is opened on first use only; SDL then
// reports the controllers already attached as added, which become Msg::PadConnected like later ones.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/pads.h"

namespace kbz::platform {

class SdlWindow;

class SdlPads : public Pads {
 public:
  explicit SdlPads(SdlWindow& window) : window_(window) {}
  ~SdlPads() override;
  void Open() override;
  std::string Name(int32_t slot) override;
  // Turns a controller event into pad messages for the main window; false when the event is none.
  bool Translate(const SDL_Event& event);

 private:
  int32_t SlotOf(SDL_JoystickID id) const;

  SdlWindow& window_;
  bool open_ = false;
  SDL_GameController* controllers_[kPadSlots] = {};
  SDL_JoystickID ids_[kPadSlots] = {-1, -1, -1, -1};
  std::string names_[kPadSlots];
};

}  // namespace kbz::platform
