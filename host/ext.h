// The extension interface (kebzo/ext.h): the table QueryLibrary("KEBZO", "EXT") hands out, the input it
// adds (opt-in events, per-frame key snapshots, wheel totals, pads) and frame pacing.
#pragma once

#include <cstdint>

#include "host/input.h"
#include "kebzo/ext.h"
#include "platform/window.h"

namespace kbz {

// The extension's input, kept in the host context. The window procedure feeds it; RunFrame latches it.
struct ExtInputState {
  uint32_t eventMask = 0;             // KBZ_EVENT_BIT of the kinds the module asked for
  uint8_t held[kInputSlots] = {};     // 1 while a key or button is down as the extension saw it
  uint8_t taken[kInputSlots] = {};    // 1 while a key whose down the open console took is down
  uint8_t pending[kInputSlots] = {};  // KBZ_KEY_PRESSED/RELEASED/REPEATED since the last snapshot
  uint8_t frame[kInputSlots] = {};    // the snapshot GetKeyFrame reads
  int32_t wheelX = 0, wheelY = 0;     // since the last snapshot
  int32_t frameWheelX = 0, frameWheelY = 0;
  struct Pad {
    bool connected = false;
    uint32_t buttons = 0;
    int16_t axes[KBZ_PAD_AXIS_COUNT] = {};
  } pads[KBZ_PAD_SLOTS];
  bool padsOpen = false;  // the backend's pads were started
};

// SetFramePacing's state. capHz 0: no waiting in the main loop (none, or the display waits for the blank).
struct PacingState {
  int32_t mode = KBZ_PACING_NONE;
  int32_t capHz = 0;
  bool displayVsync = false;  // the display was asked to wait for the vertical blank and can
  bool started = false;       // t0 is set
  uint32_t t0 = 0;            // the clock at frame 0 of the current run of deadlines
  int64_t k = 0;              // the frame number since t0, 0..capHz-1
};

// The table for "KEBZO" / "EXT".
const KbzExt* ExtTable();

// Window procedure hooks. Each returns after updating the state and sending the module the event its mask
// asks for.
void ExtKeyDown(int32_t index, bool repeatFlag);
// A key-down the open console took: neither it nor its key-up reach the module.
void ExtKeyTaken(int32_t index);
// consoleTaking: the open console takes keys now. A key-up is sent for a key whose down was sent (even when
// the console opened since), never for one whose down the console took.
void ExtKeyUp(int32_t index, bool consoleTaking);
void ExtButtonDown(int32_t index);
void ExtButtonUp(int32_t index, intptr_t lParam);
void ExtWheel(int32_t dx, int32_t dy);
void ExtPadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Just before each Update: the key frame and wheel totals GetKeyFrame and GetWheel read until the next.
void LatchInputFrame();
// In each main-loop pass before the time is measured: waits for the pass's deadline when a cap is set.
void PaceFrame();

// The slots (also called by tests).
int32_t ExtDrawTextEx(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                      uint32_t tint);
int32_t ExtMeasureText(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics);
uint32_t SetEventMask(uint32_t mask);
uint32_t GetKeyFrame(int32_t index);
void GetWheel(int32_t* dx, int32_t* dy);
int32_t GetPad(int32_t slot, KbzPadState* state);
int32_t SetFramePacing(int32_t mode, int32_t hz);
int32_t GetUserDir(const char* org, const char* app, char* buffer, int32_t capacity);
// A name GetUserDir accepts: not empty, letters, digits, space, '_', '.', '-' only, not "." or "..".
bool ValidUserDirName(const char* name);

}  // namespace kbz
