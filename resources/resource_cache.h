// The resource cache: fixed tables of bitmaps, sounds and fonts, each record loaded once by name and kept at
// a stable address until the flushes at shutdown.
#pragma once

#include <cstdint>
#include <cstring>

#include "kebzo/bitmap.h"
#include "kebzo/font.h"
#include "kebzo/sound.h"

namespace kbz {

inline constexpr int32_t kMaxBitmaps = 256;
inline constexpr int32_t kMaxSounds = 128;
inline constexpr int32_t kMaxFonts = 32;

struct ResourceCache {
  Bitmap bitmaps[kMaxBitmaps];
  SoundEntry sounds[kMaxSounds];
  Font fonts[kMaxFonts];
  int32_t bitmapCount;
  int32_t soundCount;
  int32_t fontCount;
};

// The linked state's cache (resources/resources_state.h).
ResourceCache& Cache();

// Hooks handed over with the link so that the loaders reach video and the mixer without depending on them.
using PrepareHook = bool (*)(Bitmap* bitmap);
using SoundLoadHook = bool (*)(SoundEntry* entry);

// Clears the whole cache (counts included).
void ClearResourceCache();

// Heap copy of a name (null for null).
char* CopyName(const char* name);

// The first record among the first count whose name equals name byte for byte; null when none (a null
// name never matches).
template <typename Record>
Record* FindRecord(Record* table, int32_t count, const char* name) {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (table[i].name != nullptr && std::strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}

// Takes the next free slot (still all zeros from the start-up clear) and grows the count; null when the
// table is full.
template <typename Record>
Record* TakeSlot(Record* table, int32_t* count, int32_t capacity) {
  if (*count < 0 || *count >= capacity) return nullptr;
  return &table[(*count)++];
}

// Logs the one line of a request refused because its table is full.
void LogTableFull(const char* kind, const char* name);

// The shared empty record handed out when a table is full. It belongs to no table and is cleared each time
// it is handed out, so whatever a caller wrote into it earlier does not carry over.
template <typename Record>
Record* SharedEmptyRecord() {
  static Record record;
  record = Record{};
  return &record;
}

// Takes the next slot like TakeSlot; when the table is full, logs one line naming the kind of table and the
// name, and returns the shared empty record instead (never null, never past the table).
template <typename Record>
Record* TakeSlotOrEmpty(Record* table, int32_t* count, int32_t capacity, const char* kind, const char* name) {
  if (Record* slot = TakeSlot(table, count, capacity)) return slot;
  LogTableFull(kind, name);
  return SharedEmptyRecord<Record>();
}

void FlushBitmapCache();
void FlushSoundCache();
void FlushFontCache();

}  // namespace kbz
