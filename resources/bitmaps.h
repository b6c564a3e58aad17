// Bitmap loading shared by the bitmap cache and other loaders: one image file into a Bitmap record.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"

namespace kbz {

// Clears the record, names it after path and fills it from the image decoder, then readies the pixels
// through the prepare hook. Failures log "failed: ..." and leave the record named and otherwise as far as
// it got; quiet leaves out only the success line "(WxHxBPP)".
void LoadBitmapFile(Bitmap* record, const char* path, bool quiet);

// Blank bitmaps are refused beyond these sizes (one log line, an empty record).
inline constexpr int32_t kMaxBlankSide = 16384;
inline constexpr int64_t kMaxBlankPixels = int64_t{1} << 26;  // 256 MiB of pixels

// Animation description lines are read with room for this many characters; longer lines continue as the
// next line.
inline constexpr int kAnimLineChars = 510;

}  // namespace kbz
