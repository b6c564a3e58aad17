// A bounded, buffered reader over an SDL_RWops, used to inspect image headers before decoding.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace image_tool {

// Every read is checked against the stream's size: a short read is a false result, never a partial value.
class ByteReader {
 public:
  explicit ByteReader(SDL_RWops* rw);

  bool ok() const { return size_ >= 0; }
  int64_t Size() const { return size_; }
  int64_t Tell() const { return pos_; }
  int64_t Remaining() const { return size_ - pos_; }

  // Moves to an absolute offset within [0, Size()].
  bool Seek(int64_t offset);
  // Moves forward by count bytes; false when that passes the end.
  bool Skip(int64_t count);
  // Reads exactly count bytes.
  bool Read(void* out, size_t count);
  bool U8(uint8_t* out) {
    const int64_t offset = pos_ - bufferStart_;
    if (offset >= 0 && offset < static_cast<int64_t>(bufferLength_)) {  // fast path for byte scans
      *out = buffer_[offset];
      ++pos_;
      return true;
    }
    return Read(out, 1);
  }
  bool U16LE(uint32_t* out);
  bool U16BE(uint32_t* out);
  bool U32LE(uint32_t* out);
  bool U32BE(uint32_t* out);

 private:
  bool Fill();

  SDL_RWops* rw_;
  int64_t size_ = -1;
  int64_t pos_ = 0;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferLength_ = 0;
  uint8_t buffer_[16384];
};

}  // namespace image_tool
