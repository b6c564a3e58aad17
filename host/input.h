// The host's one input model: the key states and input values every module polls, and what the extension
// interface adds (opt-in events, per-frame key snapshots, wheel totals, pads). The window procedure feeds it
// through the Input* calls below; RunFrame latches the snapshot before each Update. Indices outside 0 to 1023
// are ignored (reads give 0).
#pragma once

#include <cstdint>

#include "kebzo/ext.h"
#include "kebzo/keys.h"

namespace kbz {

inline constexpr int kInputSlots = KEY_COUNT;

// One pad slot as the module reads it.
struct PadSlot {
  bool connected = false;
  uint32_t buttons = 0;
  int16_t axes[KBZ_PAD_AXIS_COUNT] = {};
};

// The input state, kept in the host context.
struct InputState {
  // What every module polls (GetKey, GetValue, SetKey, SetValue).
  int32_t keyState[kInputSlots] = {};
  float inputValue[kInputSlots] = {};

  // What the extension interface adds.
  uint32_t eventMask = 0;             // KBZ_EVENT_BIT of the kinds the module asked for
  uint8_t held[kInputSlots] = {};     // 1 while a key or button is down as the snapshots see it
  uint8_t taken[kInputSlots] = {};    // 1 while a key whose down the open console took is down
  uint8_t pending[kInputSlots] = {};  // KBZ_KEY_PRESSED/RELEASED/REPEATED since the last snapshot
  uint8_t frame[kInputSlots] = {};    // the snapshot GetKeyFrame reads
  int32_t wheelX = 0, wheelY = 0;     // since the last snapshot
  int32_t frameWheelX = 0, frameWheelY = 0;
  PadSlot pads[KBZ_PAD_SLOTS];  // host/pads.cpp
  bool padsOpen = false;        // the backend's pads were started
};

// Zeroes the current host context's key states and input values.
void ClearInput();

// The services of every module.
int32_t GetKey(int32_t index);
float GetValue(int32_t index);
void SetKey(int32_t index, int32_t value);
void SetValue(int32_t index, float value);

// What the window procedure feeds in. Each updates the state, then sends the module the event it gets (the
// extension's kinds only when its mask asks for them).
// A key-down: the key state reads pressed; the snapshot counts a press (a repeat when repeatFlag or while the
// key is held); EV_KEY_DOWN.
void InputKeyDown(int32_t index, bool repeatFlag);
// A key-down the console took: neither it nor its key-up reach the snapshot or the module's events.
void InputKeyTaken(int32_t index);
// A key-up. consoleTaking: the open console takes keys now. EV_KEY_UP is sent for a key whose down was sent
// (even when the console opened since), never for one whose down the console took.
void InputKeyUp(int32_t index, bool consoleTaking);
// A character the console did not take: EV_CHAR.
void InputCharacter(uintptr_t character);
// Mouse buttons (keyIndex KEY_MOUSE_*) and moves; lParam is the message's client position.
void InputButtonDown(int32_t keyIndex, intptr_t lParam);
void InputButtonUp(int32_t keyIndex, intptr_t lParam);
void InputMouseMove(intptr_t lParam);
void InputWheel(int32_t dx, int32_t dy);

// A mouse message's client position (lParam) in frame pixels, unrounded, as the input values get it.
void FramePosition(intptr_t lParam, float* fx, float* fy);

// True when the module's mask asks for events of this kind.
bool WantsEvent(int32_t kind);

// Just before each Update: the key snapshot and wheel totals GetKeyFrame and GetWheel read until the next.
void LatchInputFrame();

// The extension interface's input slots.
uint32_t SetEventMask(uint32_t mask);
uint32_t GetKeyFrame(int32_t index);
void GetWheel(int32_t* dx, int32_t* dy);

}  // namespace kbz
