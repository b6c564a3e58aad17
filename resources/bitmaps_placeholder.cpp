// Bitmaps and animations (placeholder until the loaders land): empty records.
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace kbz {

namespace {
Bitmap g_emptyBitmap;
}  // namespace

Bitmap* CacheBitmap(const char*) { return &g_emptyBitmap; }
Bitmap* CreateBlankBitmap(const char*, int32_t, int32_t) { return &g_emptyBitmap; }
void SelectFrame(Bitmap*, int32_t) {}

}  // namespace kbz
