// Keyboard, text and mouse events of SDL2 as window messages: key-down and key-up with Windows virtual-key
// codes (repeats as further key-downs), typed text as 8-bit character messages plus the characters Windows
// produces for Enter, Backspace, Tab and Escape, and mouse moves and buttons in client pixels.
#include "platform/sdl/sdl_input.h"

#include <array>
#include <cmath>

#include "platform/codes.h"
#include "platform/sdl/sdl_window.h"

namespace kbz::platform {

namespace {

using KeyTable = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Physical key (SDL scancode, named after the US layout) to virtual-key code: the one table of this mapping.
constexpr KeyTable MakeKeyTable() {
  KeyTable t{};
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
  t[SDL_SCANCODE_0] = '0';
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x70 + i);   // F1..F12
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<uint8_t>(0x7C + i);  // F13..F24
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(0x61 + i);  // numpad 1..9
  t[SDL_SCANCODE_KP_0] = 0x60;
  t[SDL_SCANCODE_RETURN] = 0x0D;
  t[SDL_SCANCODE_ESCAPE] = 0x1B;
  t[SDL_SCANCODE_BACKSPACE] = 0x08;
  t[SDL_SCANCODE_TAB] = 0x09;
  t[SDL_SCANCODE_SPACE] = 0x20;
  t[SDL_SCANCODE_MINUS] = 0xBD;           // VK_OEM_MINUS
  t[SDL_SCANCODE_EQUALS] = 0xBB;          // VK_OEM_PLUS
  t[SDL_SCANCODE_LEFTBRACKET] = 0xDB;     // VK_OEM_4
  t[SDL_SCANCODE_RIGHTBRACKET] = 0xDD;    // VK_OEM_6
  t[SDL_SCANCODE_BACKSLASH] = 0xC0;       // VK_OEM_3: swapped with the key left of 1
  t[SDL_SCANCODE_NONUSHASH] = 0xC0;       // the same key on ISO keyboards
  t[SDL_SCANCODE_SEMICOLON] = 0xBA;       // VK_OEM_1
  t[SDL_SCANCODE_APOSTROPHE] = 0xDE;      // VK_OEM_7
  t[SDL_SCANCODE_GRAVE] = 0xDC;           // VK_OEM_5: the key left of 1, the console key
  t[SDL_SCANCODE_COMMA] = 0xBC;           // VK_OEM_COMMA
  t[SDL_SCANCODE_PERIOD] = 0xBE;          // VK_OEM_PERIOD
  t[SDL_SCANCODE_SLASH] = 0xBF;           // VK_OEM_2
  t[SDL_SCANCODE_NONUSBACKSLASH] = 0xE2;  // VK_OEM_102
  t[SDL_SCANCODE_CAPSLOCK] = 0x14;
  t[SDL_SCANCODE_PRINTSCREEN] = 0x2C;
  t[SDL_SCANCODE_SCROLLLOCK] = 0x91;
  t[SDL_SCANCODE_PAUSE] = 0x13;
  t[SDL_SCANCODE_INSERT] = 0x2D;
  t[SDL_SCANCODE_HOME] = 0x24;
  t[SDL_SCANCODE_PAGEUP] = 0x21;
  t[SDL_SCANCODE_DELETE] = 0x2E;
  t[SDL_SCANCODE_END] = 0x23;
  t[SDL_SCANCODE_PAGEDOWN] = 0x22;
  t[SDL_SCANCODE_RIGHT] = 0x27;
  t[SDL_SCANCODE_LEFT] = 0x25;
  t[SDL_SCANCODE_DOWN] = 0x28;
  t[SDL_SCANCODE_UP] = 0x26;
  t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x90;
  t[SDL_SCANCODE_KP_DIVIDE] = 0x6F;
  t[SDL_SCANCODE_KP_MULTIPLY] = 0x6A;
  t[SDL_SCANCODE_KP_MINUS] = 0x6D;
  t[SDL_SCANCODE_KP_PLUS] = 0x6B;
  t[SDL_SCANCODE_KP_ENTER] = 0x0D;  // Enter, as Windows reports it
  t[SDL_SCANCODE_KP_PERIOD] = 0x6E;
  t[SDL_SCANCODE_KP_COMMA] = 0x6C;  // VK_SEPARATOR
  t[SDL_SCANCODE_APPLICATION] = 0x5D;
  t[SDL_SCANCODE_MENU] = 0x5D;
  t[SDL_SCANCODE_LCTRL] = 0x11;  // Windows reports both sides with the generic codes
  t[SDL_SCANCODE_RCTRL] = 0x11;
  t[SDL_SCANCODE_LSHIFT] = 0x10;
  t[SDL_SCANCODE_RSHIFT] = 0x10;
  t[SDL_SCANCODE_LALT] = 0x12;
  t[SDL_SCANCODE_RALT] = 0x12;
  t[SDL_SCANCODE_LGUI] = 0x5B;
  t[SDL_SCANCODE_RGUI] = 0x5C;
  return t;
}

constexpr KeyTable kKeyTable = MakeKeyTable();

// The character message Windows adds to the key-down of these keys.
uint8_t KeyCharacter(uint8_t vk) {
  switch (vk) {
    case 0x0D:  // Enter
    case 0x08:  // Backspace
    case 0x09:  // Tab
    case 0x1B:  // Escape
      return vk;
    default:
      return 0;
  }
}

intptr_t PackPosition(int32_t x, int32_t y) {
  const auto clamp16 = [](int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
  return MakeLParam(clamp16(x), clamp16(y));
}

struct ClientPoint {
  int32_t x, y;
  bool inside;  // within the client area
};

ClientPoint ToClient(SDL_Window* window, int32_t x, int32_t y) {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  const int32_t cx = ClientPixels(x, w, pw);
  const int32_t cy = ClientPixels(y, h, ph);
  return {cx, cy, cx >= 0 && cy >= 0 && cx < pw && cy < ph};
}

bool ButtonMessages(uint8_t button, uint32_t* down, uint32_t* up) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      *down = Msg::LeftButtonDown;
      *up = Msg::LeftButtonUp;
      return true;
    case SDL_BUTTON_RIGHT:
      *down = Msg::RightButtonDown;
      *up = Msg::RightButtonUp;
      return true;
    case SDL_BUTTON_MIDDLE:
      *down = Msg::MiddleButtonDown;
      *up = Msg::MiddleButtonUp;
      return true;
    default:
      return false;
  }
}

}  // namespace

uint8_t VirtualKeyFromScancode(SDL_Scancode scancode) {
  const auto index = static_cast<size_t>(scancode);
  return index < kKeyTable.size() ? kKeyTable[index] : 0;
}

std::vector<uint8_t> Latin1FromUtf8(const char* text) {
  std::vector<uint8_t> out;
  if (text == nullptr) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const unsigned char lead = *p;
    int extra = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      ++p;  // a stray continuation byte or an invalid lead: skip it
      continue;
    }
    ++p;
    bool valid = true;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) {  // also stops at the terminating zero
        valid = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (valid && cp <= 0xFF) out.push_back(static_cast<uint8_t>(cp));
  }
  return out;
}

int32_t ClientPixels(int32_t value, int32_t windowSize, int32_t pixelSize) {
  if (windowSize <= 0 || pixelSize <= 0 || windowSize == pixelSize) return value;
  const int64_t scaled = static_cast<int64_t>(value) * pixelSize;
  // Rounded down, also for positions left of or above the window.
  const int64_t q = scaled / windowSize - ((scaled % windowSize != 0 && scaled < 0) ? 1 : 0);
  return static_cast<int32_t>(q);
}

int32_t WheelUnits(float notches) {
  const float units = notches * 120.0f;
  if (!(units > -32768.5f)) return units != units ? 0 : -32768;  // NaN gives 0
  if (units >= 32767.5f) return 32767;
  return static_cast<int32_t>(std::lround(units));
}

bool TranslateInputEvent(const SDL_Event& event, SdlWindow& window) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const uint8_t vk = VirtualKeyFromScancode(event.key.keysym.scancode);
      if (vk == 0) return true;
      const intptr_t lParam = 1 | (event.key.repeat != 0 ? (1 << 30) : 0);
      window.Post(Msg::KeyDown, vk, lParam);
      if (const uint8_t ch = KeyCharacter(vk)) window.Post(Msg::Char, ch, lParam);
      return true;
    }
    case SDL_KEYUP: {
      const uint8_t vk = VirtualKeyFromScancode(event.key.keysym.scancode);
      if (vk != 0) window.Post(Msg::KeyUp, vk, static_cast<intptr_t>(0xC0000001u));
      return true;
    }
    case SDL_TEXTINPUT:
      for (uint8_t ch : Latin1FromUtf8(event.text.text)) window.Post(Msg::Char, ch, 1);
      return true;
    case SDL_MOUSEMOTION: {
      if (window.sdlWindow() == nullptr) return true;
      const ClientPoint p = ToClient(window.sdlWindow(), event.motion.x, event.motion.y);
      // As on Windows, moves outside the client area are not the window's (SDL reports them while a
      // button is held).
      if (p.inside) window.Post(Msg::MouseMove, 0, PackPosition(p.x, p.y));
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint32_t down = 0, up = 0;
      if (window.sdlWindow() == nullptr || !ButtonMessages(event.button.button, &down, &up)) return true;
      const ClientPoint p = ToClient(window.sdlWindow(), event.button.x, event.button.y);
      window.Post(event.type == SDL_MOUSEBUTTONDOWN ? down : up, 0, PackPosition(p.x, p.y));
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // Positive is away from the user and to the right; a flipped ("natural") direction reports the
      // opposite signs.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      const int32_t dy = WheelUnits(event.wheel.preciseY * flip);
      const int32_t dx = WheelUnits(event.wheel.preciseX * flip);
      const auto param = [](int32_t d) {
        return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(d))) << 16);
      };
      if (dy != 0) window.Post(Msg::MouseWheel, param(dy), 0);
      if (dx != 0) window.Post(Msg::MouseHorizontalWheel, param(dx), 0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kbz::platform
