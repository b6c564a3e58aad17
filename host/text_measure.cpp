// Drawing and measuring laid-out text.
#include "host/text_measure.h"

#include "host/ext.h"
#include "render/render.h"
#include "resources/resources.h"

namespace kbz {

int32_t ExtDrawTextEx(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                      uint32_t tint) {
  // Forwards every argument unchanged; the advance is whatever DrawTextTinted returns.
  return DrawTextTinted(font, x, y, text, flags, wrapWidth, tint);
}

int32_t ExtMeasureText(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics) {
  KbzTextMetrics m{};
  // size is set to the full struct before measuring. MeasureTextLayout fills m, and CopyOut passes
  // it on to the caller.
  m.size = sizeof m;
  const int32_t advance = MeasureTextLayout(font, text, flags, wrapWidth, &m);
  CopyOut(m, metrics);
  return advance;
}

}  // namespace kbz
