// The extension interface (kebzo/ext.h): the table QueryLibrary("KEBZO", "EXT") hands out. Its slots live
// with the features they belong to: input (host/input.h), pads (host/pads.h), frame pacing (host/pacing.h),
// the module's files (host/module_files.h) and laid-out text (host/text_measure.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "kebzo/ext.h"

namespace kbz {

// The table for "KEBZO" / "EXT".
const KbzExt* ExtTable();

// The extension's structs open with their size, set by the caller: copies what the caller's struct covers of
// ours, leaving its size field as the caller set it.
template <typename T>
void CopyOut(const T& ours, T* theirs) {
  if (theirs == nullptr || theirs->size <= static_cast<int32_t>(sizeof(int32_t))) return;
  const size_t n = static_cast<size_t>(theirs->size) < sizeof(T) ? static_cast<size_t>(theirs->size) : sizeof(T);
  std::memcpy(reinterpret_cast<char*>(theirs) + sizeof(int32_t), reinterpret_cast<const char*>(&ours) + sizeof(int32_t),
              n - sizeof(int32_t));
}

}  // namespace kbz
