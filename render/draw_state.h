// The drawing state shared by every drawing call: its type, its link, and read access to it.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "render/blitters.h"

namespace kbz {

struct DrawState {
  Bitmap* renderTarget = nullptr;
  Bitmap* frameBuffer = nullptr;  // what SetRenderTarget(null) selects
  uint32_t currentColor = 0;
  float globalAlpha = 0.0f;
  int32_t srcFactor = 1;
  int32_t dstFactor = 0;
  BlendRule blendRule = BlendRule::kCopy;  // what the current blend mode's cell does
  BlitRoutine currentBlit = BlitCopy;      // the routine that runs it
};

// The state the drawing services use is owned by the engine (or by a test) and linked here for as long as it
// is in use: every drawing call reaches it through this one pointer, once per call.
void LinkDrawState(DrawState& state);
// Clears the link; nothing may draw until the next LinkDrawState.
void UnlinkDrawState();
bool DrawStateLinked();

// The linked state. Drawing code reads it; only the state services and the frame buffer code change it.
const DrawState& CurrentDrawState();

// Sets the current colour to a packed value (BlitBlackBox puts the caller's colour back with it).
void RestoreColor(uint32_t color);

// Puts every field of the linked state back to its initial value (render target and frame buffer null). For
// tests.
void ResetDrawStateForTesting();

// The global alpha as the blitters use it: multiplied by 255 and truncated (0 to 255).
int32_t GlobalAlphaByte();

}  // namespace kbz
