// Fonts and text (placeholder until the loaders land): empty fonts, nothing drawn.
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace kbz {

namespace {
Font g_emptyFont;
}  // namespace

Font* CacheFont(const char*) { return &g_emptyFont; }
void SetTextLayout(int32_t, int32_t) {}
int32_t PrintText(Font*, int32_t, int32_t, const char*, ...) { return 0; }
int32_t TextWidth(Font*, const char*) { return 0; }

}  // namespace kbz
