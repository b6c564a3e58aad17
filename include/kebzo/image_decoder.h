/* The image decoder module interface (image_tool.dll, export U_GetInterface). */
#ifndef KEBZO_IMAGE_DECODER_H
#define KEBZO_IMAGE_DECODER_H

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by U_LoadImage. Pixels are width x height x 4 bytes in memory order R, G, B, A, rows top first. */
typedef struct DecodedImage {
  int32_t reserved0;    /* not read by the host */
  int32_t bitsPerPixel; /* bits per pixel of the source file; only logged */
  int32_t width;
  int32_t height;
  uint8_t flags; /* bit 0: the image has an alpha channel */
  uint8_t padding[3];
  int32_t reserved1; /* not read by the host */
  uint8_t* pixels;   /* owned by the decoder until U_ReleaseImage */
} DecodedImage;

#define DECODED_HAS_ALPHA 0x01

typedef struct ImageDecoder {
  void* reserved;                                             /* first slot: never used by the host */
  void (*U_ReleaseImage)(DecodedImage* image);                /* frees pixels; reads no other field; null ok */
  bool (*U_LoadImage)(DecodedImage* image, const char* path); /* true: every field filled */
} ImageDecoder;

/* The module's one export. */
typedef ImageDecoder* (*U_GetInterfaceFn)(void);

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(DecodedImage) == 28, "DecodedImage is 28 bytes");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, bitsPerPixel) == 4, "DecodedImage.bitsPerPixel");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, width) == 8, "DecodedImage.width");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, height) == 12, "DecodedImage.height");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, flags) == 16, "DecodedImage.flags");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, reserved1) == 20, "DecodedImage.reserved1");
KBZ_STATIC_ASSERT(offsetof(DecodedImage, pixels) == 24, "DecodedImage.pixels");
KBZ_STATIC_ASSERT(sizeof(ImageDecoder) == 12, "ImageDecoder is three slots");
#endif

#ifdef __cplusplus
}
#endif

#endif
