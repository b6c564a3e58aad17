// The drawing state's link and the services that set it: render target, blend mode, global alpha and colour.
#include "render/draw_state.h"

#include <cmath>

#include "base/convert.h"
#include "base/log.h"
#include "render/render.h"

namespace kbz {

namespace {
DrawState* g_linked = nullptr;  // the engine's (or a test's) state while linked
DrawState& State() { return *g_linked; }
}  // namespace

void LinkDrawState(DrawState& state) { g_linked = &state; }
void UnlinkDrawState() { g_linked = nullptr; }
bool DrawStateLinked() { return g_linked != nullptr; }

const DrawState& CurrentDrawState() { return *g_linked; }

void ResetDrawStateForTesting() { State() = DrawState{}; }

int32_t GlobalAlphaByte() {
  // The stored alpha is within 0 to 1; the product is exact in double precision, so this truncates the true
  // value.
  return TruncateToInt32(static_cast<double>(State().globalAlpha) * 255.0);
}

void RestoreColor(uint32_t color) { State().currentColor = color; }

void SelectFrameBufferTarget(Bitmap* frameBuffer) {
  State().frameBuffer = frameBuffer;
  State().renderTarget = frameBuffer;
}

bool SetRenderTarget(Bitmap* target) {
  if (target == nullptr) {
    State().renderTarget = State().frameBuffer;
    return true;
  }
  if (target->pixels == nullptr || target->width < 1 || target->height < 1) return false;
  State().renderTarget = target;
  return true;
}

bool SetBlendMode(int32_t srcFactor, int32_t dstFactor) {
  const BlendRule rule = BlendTableRule(srcFactor, dstFactor);
  if (rule == BlendRule::kNone) {
    LogPrintf("WARN: Tried to set an invalide blend mode!\n");
    return false;
  }
  State().blendRule = rule;
  State().currentBlit = BlitRoutineFor(rule);
  State().srcFactor = srcFactor;
  State().dstFactor = dstFactor;
  return true;
}

void SetAlpha(float alpha) {
  if (std::isnan(alpha) || alpha < 0.0f) {
    State().globalAlpha = 0.0f;
  } else if (alpha > 1.0f) {
    State().globalAlpha = 1.0f;
  } else {
    State().globalAlpha = alpha;
  }
}

// Each component times 255, truncated toward zero, then wrapped to 8 bits by PackColor: 1.5 gives 382 and
// is stored as 126, -0.5 gives -127 and is stored as 0x81. Products beyond the int32 range saturate (so a
// huge positive component gives 0xFF, a huge negative one 0x00) and NaN gives 0.
uint32_t SetColor(float red, float green, float blue, float alpha) {
  const auto scale = [](float component) { return TruncateToInt32(static_cast<double>(component) * 255.0); };
  State().currentColor = PackColor(scale(red), scale(green), scale(blue), scale(alpha));
  return State().currentColor;
}

uint32_t PackColor(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  const auto low = [](int32_t value) { return static_cast<uint32_t>(value) & 0xFFu; };
  return low(alpha) << 24 | low(red) << 16 | low(green) << 8 | low(blue);
}

}  // namespace kbz
