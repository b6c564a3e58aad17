// Text: the layout state, PrintText and DrawString in the plain, wrapped and centred modes, text widths.
#include <cstdarg>
#include <cstdio>

#include "kebzo/font.h"
#include "render/render.h"
#include "resources/resources.h"
#include "resources/text_draw.h"

namespace kbz {

namespace {

int32_t g_textFlags = 0;
int32_t g_wrapWidth = 0;
GlyphDrawFn g_drawGlyph = DrawBitmap;
char g_printBuffer[1024];  // shared by every PrintText: at most 1023 characters, longer output is cut

// Pen and width sums wrap around instead of overflowing on absurd texts or offsets.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Draws the glyph of c with its top-left corner at the pen plus the glyph's offsets; returns its advance.
int32_t DrawGlyph(Font* font, uint8_t c, int32_t penX, int32_t penY) {
  Glyph& glyph = font->glyphs[c];
  if (glyph.bitmap.pixels != nullptr) g_drawGlyph(&glyph.bitmap, Add(penX, glyph.offsetX), Add(penY, glyph.offsetY));
  return glyph.advance;
}

const unsigned char* SkipLineFeeds(const unsigned char* p) {
  while (*p == '\n') ++p;
  return p;
}

int32_t DrawPlain(Font* font, int32_t x, int32_t y, const unsigned char* p) {
  int32_t width = 0;
  for (; *p != 0; ++p) {
    if (*p == '\n') continue;
    width = Add(width, DrawGlyph(font, *p, Add(x, width), y));
  }
  return width;
}

// Only spaces break lines: a space whose following word would reach the wrap width starts a new line and is
// dropped. Words longer than the line are not split.
int32_t DrawWrapped(Font* font, int32_t x, int32_t y, const unsigned char* p) {
  int32_t lx = 0, ly = 0, width = 0;
  while (*p != 0) {
    if (*p == ' ' && Add(lx, WordWidth(font, reinterpret_cast<const char*>(p + 1))) >= g_wrapWidth) {
      lx = 0;
      ly = Add(ly, font->lineHeight);
      ++p;
      continue;
    }
    const int32_t advance = DrawGlyph(font, *p, Add(x, lx), Add(y, ly));
    lx = Add(lx, advance);
    width = Add(width, advance);
    p = SkipLineFeeds(p + 1);
  }
  return width;
}

// One line centred on x: the pen starts half the text's width (rounded toward zero) to the left.
int32_t DrawCentred(Font* font, int32_t x, int32_t y, const unsigned char* p) {
  const int32_t penX = Add(x, -(TextWidth(font, reinterpret_cast<const char*>(p)) / 2));
  int32_t width = 0;
  while (*p != 0) {
    width = Add(width, DrawGlyph(font, *p, Add(penX, width), y));
    p = SkipLineFeeds(p + 1);
  }
  return width;
}

}  // namespace

void SetGlyphDrawer(GlyphDrawFn draw) { g_drawGlyph = draw != nullptr ? draw : DrawBitmap; }

void SetTextLayout(int32_t flags, int32_t wrapWidth) {
  g_textFlags = flags;
  g_wrapWidth = wrapWidth;
}

int32_t DrawString(Font* font, int32_t x, int32_t y, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (g_textFlags == 0 && g_wrapWidth == 0) return DrawPlain(font, x, y, p);
  if ((g_textFlags & TEXT_WRAP) != 0 && g_wrapWidth > 0) return DrawWrapped(font, x, y, p);
  if ((g_textFlags & TEXT_CENTER) != 0) return DrawCentred(font, x, y, p);
  return 0;
}

int32_t PrintText(Font* font, int32_t x, int32_t y, const char* format, ...) {
  if (font == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(g_printBuffer, sizeof g_printBuffer, format, args);
  va_end(args);
  if (written < 0) return 0;
  return DrawString(font, x, y, g_printBuffer);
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
