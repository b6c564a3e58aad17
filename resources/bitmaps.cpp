// Bitmaps and animations: CacheBitmap (single images and "kan" animation descriptions), LoadBitmapFile,
// CreateBlankBitmap and SelectFrame.
#include "resources/bitmaps.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"

namespace kbz {

namespace {

const char* Shown(const char* name) { return name != nullptr ? name : "(null)"; }

// Reads one description line into line (room for kAnimLineChars characters): up to the first line feed or
// until the room is full, then cut at the first carriage return, or else at the first line feed. False at
// the end of the file.
bool ReadLine(std::FILE* file, char (&line)[kAnimLineChars + 1]) {
  if (std::fgets(line, sizeof line, file) == nullptr) return false;
  char* end = std::strchr(line, '\r');
  if (end == nullptr) end = std::strchr(line, '\n');
  if (end != nullptr) *end = '\0';
  return true;
}

// The frame count as atoi reads it (blanks, a sign, digits; the rest ignored), without atoi's undefined
// behaviour on overflow: values beyond the int32 range are clamped.
int32_t ParseCount(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Bytes left in the file from the current position; -1 when the file cannot tell.
long RemainingBytes(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

void CopyPicture(Bitmap* to, const Bitmap& from) {
  to->width = from.width;
  to->height = from.height;
  to->hasAlpha = from.hasAlpha;
  to->alphaIsBinary = from.alphaIsBinary;
  to->pixels = from.pixels;
  to->reserved = from.reserved;
}

bool EndsWithKan(const char* path) {
  const size_t length = std::strlen(path);
  return length >= 3 && std::memcmp(path + length - 3, "kan", 3) == 0;
}

// Steps 3 to 9 of an animation description: the slot is freshly taken and still all zeros.
void LoadAnimation(Bitmap* slot, const char* path) {
  slot->name = CopyName(path);
  LogPrintf("..caching bitmap '%s' ", path);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return;

  char line[kAnimLineChars + 1] = {};
  if (!ReadLine(file, line)) {
    LogPrintf("failed, bad format (1).\n");
    std::fclose(file);
    return;
  }
  if (std::strcmp(line, "kbz anim") != 0) {
    LogPrintf("failed, bad format (2).\n");
    std::fclose(file);
    return;
  }
  // A missing second line leaves "kbz anim" in the buffer, which reads as 0 frames.
  ReadLine(file, line);
  const int32_t announced = ParseCount(line);
  // Every frame takes at least one line, so a file holds at most as many frames as it has bytes left.
  const long remaining = RemainingBytes(file);
  if (announced <= 0 || (remaining >= 0 && announced > remaining)) {
    LogPrintf("failed, bad frame count (%d).\n", announced);
    std::fclose(file);
    return;
  }
  LogPrintf("(%d frames) ", announced);

  // The frames grow with the lines actually read, so the allocation follows the file, not the count.
  std::vector<Bitmap> frames;
  int32_t count = announced;
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadLine(file, line)) {
      count = i;
      LogPrintf("(-> %d frames) ", i);
      break;
    }
    frames.push_back(Bitmap{});
    LoadBitmapFile(&frames.back(), line, true);
  }
  std::fclose(file);

  if (count == 0) return;  // nothing to show: the slot stays an empty picture
  auto* array = static_cast<Bitmap*>(std::calloc(static_cast<size_t>(count), sizeof(Bitmap)));
  if (array == nullptr) {
    for (Bitmap& frame : frames) {
      std::free(frame.name);
      if (frame.pixels != nullptr && Decoder() != nullptr && Decoder()->U_ReleaseImage != nullptr) {
        DecodedImage scratch{};
        scratch.pixels = reinterpret_cast<uint8_t*>(frame.pixels);
        Decoder()->U_ReleaseImage(&scratch);
      }
    }
    LogPrintf("failed: out of memory\n");
    return;
  }
  std::memcpy(array, frames.data(), static_cast<size_t>(count) * sizeof(Bitmap));
  slot->frames = array;
  slot->frameCount = count;
  CopyPicture(slot, array[0]);
  slot->decoderOwned = 1;
}

}  // namespace

void LoadBitmapFile(Bitmap* record, const char* path, bool quiet) {
  std::memset(record, 0, sizeof *record);
  record->name = CopyName(path);
  ImageDecoder* decoder = Decoder();
  DecodedImage image{};
  if (path == nullptr || decoder == nullptr || decoder->U_LoadImage == nullptr || !decoder->U_LoadImage(&image, path)) {
    LogPrintf("failed: bad or unfound file\n");
    return;
  }
  if (image.width < 0 || image.height < 0 || ((image.width == 0 || image.height == 0) && image.pixels != nullptr)) {
    // A decoder answer that does not describe its own pixel block is not used.
    if (decoder->U_ReleaseImage != nullptr) decoder->U_ReleaseImage(&image);
    LogPrintf("failed: bad or unfound file\n");
    return;
  }
  record->width = image.width;
  record->height = image.height;
  record->hasAlpha = (image.flags & DECODED_HAS_ALPHA) != 0 ? 1 : 0;
  record->decoderOwned = 1;
  record->pixels = reinterpret_cast<uint32_t*>(image.pixels);
  record->alphaIsBinary = 0;
  const PrepareHook prepare = CurrentResources().prepareHook;
  if (prepare == nullptr || !prepare(record)) {
    LogPrintf("failed: unable to create hw surface\n");
    return;
  }
  if (!quiet) LogPrintf("(%dx%dx%d)\n", record->width, record->height, image.bitsPerPixel);
}

Bitmap* CacheBitmap(const char* path) {
  if (Bitmap* found = FindRecord(Cache().bitmaps, Cache().bitmapCount, path)) return found;
  Bitmap* slot = TakeSlot(Cache().bitmaps, &Cache().bitmapCount, kMaxBitmaps);
  if (slot == nullptr) {
    LogTableFull("bitmap", path);
    return SharedEmptyRecord<Bitmap>();
  }
  if (path != nullptr && EndsWithKan(path)) {
    LoadAnimation(slot, path);
    return slot;
  }
  LogPrintf("..caching bitmap '%s' ", Shown(path));
  LoadBitmapFile(slot, path, false);
  return slot;
}

Bitmap* CreateBlankBitmap(const char* name, int32_t width, int32_t height) {
  Bitmap* record = FindRecord(Cache().bitmaps, Cache().bitmapCount, name);
  // A loaded image is returned whatever size is asked; so is an animation (its frames own its pictures).
  if (record != nullptr && (record->pixels != nullptr || record->frames != nullptr)) return record;
  if (record == nullptr) {
    record = TakeSlot(Cache().bitmaps, &Cache().bitmapCount, kMaxBitmaps);
    if (record == nullptr) {
      LogTableFull("bitmap", name);
      return SharedEmptyRecord<Bitmap>();
    }
    record->name = CopyName(name);
  }
  const int64_t pixels = int64_t{width} * int64_t{height};
  if (width < 1 || height < 1 || width > kMaxBlankSide || height > kMaxBlankSide || pixels > kMaxBlankPixels) {
    LogPrintf("WARN: blank bitmap '%s' refused: bad size %dx%d\n", Shown(name), width, height);
    return record;
  }
  // Cleared, so that runs stay reproducible whatever the module draws before filling it.
  auto* block = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(pixels), 4));
  if (block == nullptr) {
    LogPrintf("WARN: blank bitmap '%s' refused: no memory for %dx%d\n", Shown(name), width, height);
    return record;
  }
  record->width = width;
  record->height = height;
  record->decoderOwned = 0;
  record->hasAlpha = 0;
  record->alphaIsBinary = 0;
  record->pixels = block;
  return record;
}

void SelectFrame(Bitmap* animation, int32_t frame) {
  if (animation == nullptr || animation->frameCount <= 0 || animation->frames == nullptr) return;
  // Counted from the end for negative numbers: -1 is the last frame.
  int32_t index = frame % animation->frameCount;
  if (index < 0) index += animation->frameCount;
  CopyPicture(animation, animation->frames[index]);
}

}  // namespace kbz
