// Text: the layout state, PrintText and DrawString in the plain, wrapped and centred modes, the same layouts
// tinted and measured for the extension interface, text widths.
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "kebzo/ext.h"
#include "kebzo/font.h"
#include "render/render.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "resources/text_draw.h"

namespace kbz {

namespace {

// Pen and width sums wrap around instead of overflowing on absurd texts or offsets.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Where a layout's glyphs go: drawn (through the glyph drawer, or tinted), and/or measured.
struct GlyphSink {
  bool draw = true;
  GlyphDrawFn drawGlyph = CurrentResources().text.drawGlyph;  // read once per layout
  uint32_t tint = 0xFFFFFFFFu;                                // 0xFFFFFFFF: the glyph drawer, as DrawString draws
  KbzTextMetrics* metrics = nullptr;  // the boxes and line count, collected as the glyphs are laid out
  int32_t lineHeight = 0;
  int32_t lastLine = -1;
  bool anyPen = false, anyInk = false;
};

void Unite(Rect* box, bool* any, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!*any) {
    *box = Rect{left, top, right, bottom};
    *any = true;
    return;
  }
  if (left < box->left) box->left = left;
  if (top < box->top) box->top = top;
  if (right > box->right) box->right = right;
  if (bottom > box->bottom) box->bottom = bottom;
}

// Lays out the glyph of c with its top-left corner at the pen plus the glyph's offsets (on the given line of
// the layout, counted from 0); returns its advance.
int32_t DrawGlyph(GlyphSink& sink, Font* font, uint8_t c, int32_t penX, int32_t penY, int32_t line) {
  Glyph& glyph = font->glyphs[c];
  const int32_t gx = Add(penX, glyph.offsetX);
  const int32_t gy = Add(penY, glyph.offsetY);
  if (sink.draw && glyph.bitmap.pixels != nullptr) {
    if (sink.tint == 0xFFFFFFFFu)
      sink.drawGlyph(&glyph.bitmap, gx, gy);
    else
      DrawBitmapTinted(&glyph.bitmap, gx, gy, nullptr, sink.tint);
  }
  if (KbzTextMetrics* m = sink.metrics) {
    if (line > sink.lastLine) sink.lastLine = line;
    const int32_t end = Add(penX, glyph.advance);
    Unite(&m->penBox, &sink.anyPen, penX < end ? penX : end, penY, penX < end ? end : penX, Add(penY, sink.lineHeight));
    if (glyph.bitmap.pixels != nullptr && glyph.bitmap.width > 0 && glyph.bitmap.height > 0)
      Unite(&m->inkBox, &sink.anyInk, gx, gy, Add(gx, glyph.bitmap.width), Add(gy, glyph.bitmap.height));
  }
  return glyph.advance;
}

const unsigned char* SkipLineFeeds(const unsigned char* p) {
  while (*p == '\n') ++p;
  return p;
}

int32_t DrawPlain(GlyphSink& sink, Font* font, int32_t x, int32_t y, const unsigned char* p) {
  int32_t width = 0;
  for (; *p != 0; ++p) {
    if (*p == '\n') continue;
    width = Add(width, DrawGlyph(sink, font, *p, Add(x, width), y, 0));
  }
  return width;
}

// Only spaces break lines: a space whose following word would reach the wrap width starts a new line and is
// dropped. Words longer than the line are not split.
int32_t DrawWrapped(GlyphSink& sink, Font* font, int32_t x, int32_t y, const unsigned char* p, int32_t wrapWidth) {
  int32_t lx = 0, ly = 0, width = 0, line = 0;
  while (*p != 0) {
    if (*p == ' ' && Add(lx, WordWidth(font, reinterpret_cast<const char*>(p + 1))) >= wrapWidth) {
      lx = 0;
      ly = Add(ly, font->lineHeight);
      ++line;
      ++p;
      continue;
    }
    const int32_t advance = DrawGlyph(sink, font, *p, Add(x, lx), Add(y, ly), line);
    lx = Add(lx, advance);
    width = Add(width, advance);
    p = SkipLineFeeds(p + 1);
  }
  return width;
}

// One line centred on x: the pen starts half the text's width (rounded toward zero) to the left.
int32_t DrawCentred(GlyphSink& sink, Font* font, int32_t x, int32_t y, const unsigned char* p) {
  const int32_t penX = Add(x, -(TextWidth(font, reinterpret_cast<const char*>(p)) / 2));
  int32_t width = 0;
  while (*p != 0) {
    width = Add(width, DrawGlyph(sink, font, *p, Add(penX, width), y, 0));
    p = SkipLineFeeds(p + 1);
  }
  return width;
}

// The layout the flags and wrap width choose; a combination that chooses none draws nothing.
int32_t LayOut(GlyphSink& sink, Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (flags == 0 && wrapWidth == 0) return DrawPlain(sink, font, x, y, p);
  if ((flags & TEXT_WRAP) != 0 && wrapWidth > 0) return DrawWrapped(sink, font, x, y, p, wrapWidth);
  if ((flags & TEXT_CENTER) != 0) return DrawCentred(sink, font, x, y, p);
  return 0;
}

}  // namespace

void SetGlyphDrawer(GlyphDrawFn draw) { CurrentResources().text.drawGlyph = draw != nullptr ? draw : DrawBitmap; }

void SetTextLayout(int32_t flags, int32_t wrapWidth) {
  TextState& text = CurrentResources().text;
  text.flags = flags;
  text.wrapWidth = wrapWidth;
}

int32_t DrawString(Font* font, int32_t x, int32_t y, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  GlyphSink sink;
  const TextState& layout = CurrentResources().text;
  return LayOut(sink, font, x, y, text, layout.flags, layout.wrapWidth);
}

int32_t DrawTextTinted(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                       uint32_t tint) {
  if (font == nullptr || text == nullptr) return 0;
  GlyphSink sink;
  sink.tint = tint;
  return LayOut(sink, font, x, y, text, flags, wrapWidth);
}

int32_t MeasureTextLayout(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics) {
  if (font == nullptr || text == nullptr) return 0;
  GlyphSink sink;
  sink.draw = false;
  sink.metrics = metrics;
  sink.lineHeight = font->lineHeight;
  const int32_t advance = LayOut(sink, font, 0, 0, text, flags, wrapWidth);
  metrics->advance = advance;
  metrics->lineCount = sink.lastLine + 1;
  // An empty box is all zero.
  for (Rect* box : {&metrics->penBox, &metrics->inkBox})
    if (box->right <= box->left || box->bottom <= box->top) *box = Rect{0, 0, 0, 0};
  return advance;
}

int32_t PrintText(Font* font, int32_t x, int32_t y, const char* format, ...) {
  if (font == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  char* buffer = CurrentResources().text.printBuffer;
  const int written = std::vsnprintf(buffer, sizeof TextState::printBuffer, format, args);
  va_end(args);
  if (written < 0) return 0;
  return DrawString(font, x, y, buffer);
}

int32_t TextWidth(Font* font, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  int32_t width = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    width = Add(width, font->glyphs[*p].advance);
  return width;
}

int32_t WordWidth(Font* font, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  int32_t width = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && *p != ' '; ++p)
    width = Add(width, font->glyphs[*p].advance);
  return width;
}

}  // namespace kbz
