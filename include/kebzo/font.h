/* Bitmap fonts: the Font and Glyph records and the text layout flags. */
#ifndef KEBZO_FONT_H
#define KEBZO_FONT_H

#include "bitmap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Glyph {
  int16_t offsetY; /* added to the pen's y when drawn */
  int16_t offsetX; /* added to the pen's x when drawn */
  int16_t advance; /* pen step after the glyph */
  int16_t padding;
  Bitmap bitmap; /* the glyph picture; empty (width 0, no pixels) for a character without glyph */
} Glyph;

typedef struct Font {
  char* name;         /* heap copy of the path it was cached under */
  char* description;  /* binary fonts: the file's description string; null otherwise */
  int32_t baseline;   /* not read by the host */
  int32_t pixelSize;  /* nominal size in pixels */
  int32_t lineHeight; /* vertical step between lines */
  uint8_t charMap[256];
  Glyph glyphs[256]; /* indexed by character code */
} Font;

/* SetTextLayout flags. */
#define TEXT_WRAP 0x01   /* word wrap at the wrap width */
#define TEXT_CENTER 0x20 /* centre the text on x */

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(Glyph) == 40, "Glyph is 40 bytes");
KBZ_STATIC_ASSERT(offsetof(Glyph, offsetX) == 2, "Glyph.offsetX");
KBZ_STATIC_ASSERT(offsetof(Glyph, advance) == 4, "Glyph.advance");
KBZ_STATIC_ASSERT(offsetof(Glyph, bitmap) == 8, "Glyph.bitmap");
KBZ_STATIC_ASSERT(sizeof(Font) == 10516, "Font is 10516 bytes");
KBZ_STATIC_ASSERT(offsetof(Font, description) == 4, "Font.description");
KBZ_STATIC_ASSERT(offsetof(Font, baseline) == 8, "Font.baseline");
KBZ_STATIC_ASSERT(offsetof(Font, pixelSize) == 12, "Font.pixelSize");
KBZ_STATIC_ASSERT(offsetof(Font, lineHeight) == 16, "Font.lineHeight");
KBZ_STATIC_ASSERT(offsetof(Font, charMap) == 20, "Font.charMap");
KBZ_STATIC_ASSERT(offsetof(Font, glyphs) == 276, "Font.glyphs");
#endif

#ifdef __cplusplus
}
#endif

#endif
