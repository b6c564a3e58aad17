/* A stand-in image decoder module: loads (its interface is valid) and decodes nothing. The search-order test
   puts it beside the program, where the host must not take it. */
#include <kebzo/image_decoder.h>
#include <kebzo/kebzo.h>

KBZ_EXPORT ImageDecoder* U_GetInterface(void);

static void Release(DecodedImage* image) { (void)image; }
static bool Load(DecodedImage* image, const char* path) {
  (void)image;
  (void)path;
  return false;
}

static ImageDecoder s_decoder = {0, Release, Load};

ImageDecoder* U_GetInterface(void) { return &s_decoder; }
