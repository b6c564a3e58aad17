// Shared pieces of the fuzz targets: a private scratch folder to write inputs into, a quiet standard output,
// a fake image decoder that serves pictures made from the input, and the check that turns a broken
// invariant into a crash the fuzzer records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kebzo/bitmap.h"
#include "kebzo/image_decoder.h"

// Every target defines these two; the replay driver calls them the same way libFuzzer does.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kbz::fuzz {

// Reports a broken invariant and aborts (a finding for the fuzzer, a failure for the replay test).
[[noreturn]] void Fail(const char* file, int line, const char* what);
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::kbz::fuzz::Fail(__FILE__, __LINE__, #cond))

// Makes a private folder (in /dev/shm when it exists) and makes it the working directory, so that loaders
// reading fixed names ("kebzo.ini") find the input there. Standard output goes to /dev/null unless
// KEBZO_FUZZ_VERBOSE is set: the loaders log every step. Call once, from LLVMFuzzerInitialize.
void EnterScratchFolder();

// Writes bytes to a file of the scratch folder (the working directory); aborts when that fails.
void WriteInput(const char* name, const uint8_t* data, size_t size);
void WriteInput(const char* name, const std::string& text);

// Reads every pixel of a bitmap so that the sanitizer sees a short pixel array; checks the sizes.
void TouchBitmap(const Bitmap& bitmap);

// A little-endian cursor over the input; reads past the end give zeros.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  // The next count bytes (fewer at the end).
  std::string Take(size_t count);
  const uint8_t* Rest() const { return data_ + pos_; }
  size_t Remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The fake image decoder: U_LoadImage answers from a rule set by the target, U_ReleaseImage frees. Loads and
// releases are counted so that a target can check that every load was handed back.
struct FakePicture {
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;
  std::string pattern;  // pixel bytes R, G, B, A repeated over the picture; all 0xFF when empty
};
using PictureRule = FakePicture (*)(const char* path);
ImageDecoder* FakeDecoder(PictureRule rule);
int64_t FakeDecoderOutstanding();  // loads not yet released

}  // namespace kbz::fuzz
