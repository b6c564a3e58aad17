/* The engine's image record, shared by bitmaps, animations, glyphs and the frame buffer. */
#ifndef KEBZO_BITMAP_H
#define KEBZO_BITMAP_H

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pixels are 32-bit 0xAARRGGBB values (bytes B, G, R, A in memory), rows packed top first. */
typedef struct Bitmap {
  char* name;            /* heap copy of the name it was cached under; owned by the host; may be null */
  int32_t width;         /* pixels per row */
  int32_t height;        /* rows */
  uint8_t hasAlpha;      /* 1: the alpha channel is meaningful */
  uint8_t alphaIsBinary; /* 1: every alpha is 0 or 255 */
  uint8_t decoderOwned;  /* 1: pixels belong to the image decoder module */
  uint8_t padding;
  uint32_t* pixels;      /* width x height pixels, stride = width */
  int32_t reserved;      /* not read */
  struct Bitmap* frames; /* animations: array of frameCount frames; null otherwise */
  int32_t frameCount;    /* animations: number of frames; 0 otherwise */
} Bitmap;

/* A rectangle; right and bottom are exclusive. */
typedef struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} Rect;

/* Blend factor codes for SetBlendMode(srcFactor, dstFactor). Valid pairs: (0,0) black box, (0,1) nothing,
   (1,0) copy, (1,1) add, (2,1) add scaled by alpha, (2,4) alpha blend. */
#define BLEND_ZERO 0
#define BLEND_ONE 1
#define BLEND_SRC_ALPHA 2
#define BLEND_INV_SRC_ALPHA 4

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(Bitmap) == 32, "Bitmap is 32 bytes");
KBZ_STATIC_ASSERT(offsetof(Bitmap, width) == 4, "Bitmap.width");
KBZ_STATIC_ASSERT(offsetof(Bitmap, height) == 8, "Bitmap.height");
KBZ_STATIC_ASSERT(offsetof(Bitmap, hasAlpha) == 12, "Bitmap.hasAlpha");
KBZ_STATIC_ASSERT(offsetof(Bitmap, alphaIsBinary) == 13, "Bitmap.alphaIsBinary");
KBZ_STATIC_ASSERT(offsetof(Bitmap, decoderOwned) == 14, "Bitmap.decoderOwned");
KBZ_STATIC_ASSERT(offsetof(Bitmap, pixels) == 16, "Bitmap.pixels");
KBZ_STATIC_ASSERT(offsetof(Bitmap, reserved) == 20, "Bitmap.reserved");
KBZ_STATIC_ASSERT(offsetof(Bitmap, frames) == 24, "Bitmap.frames");
KBZ_STATIC_ASSERT(offsetof(Bitmap, frameCount) == 28, "Bitmap.frameCount");
#endif
KBZ_STATIC_ASSERT(sizeof(Rect) == 16, "Rect is 16 bytes");

#ifdef __cplusplus
}
#endif

#endif
