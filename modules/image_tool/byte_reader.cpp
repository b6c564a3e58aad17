// The bounded, buffered reader used by the header checks.
#include "byte_reader.h"

#include <cstring>

namespace image_tool {

// Size() stays -1 when the source cannot tell its size, so ok() is false and every Seek, Skip and
// Read fails.
ByteReader::ByteReader(ByteSource& source) : source_(source) {
  const int64_t size = source_.Size();
  if (size >= 0) size_ = size;
}

bool ByteReader::Seek(int64_t offset) {
  // The end offset itself is allowed, where Remaining() is 0 and any read fails.
  if (!ok() || offset < 0 || offset > size_) return false;
  pos_ = offset;
  return true;
}

bool ByteReader::Skip(int64_t count) {
  if (!ok() || count < 0 || count > Remaining()) return false;
  pos_ += count;
  return true;
}

bool ByteReader::Fill() {
  // Reads at most one buffer's worth from pos_, never past size_: with 100 bytes left, wanted is
  // 100.
  const int64_t wanted64 = Remaining() < static_cast<int64_t>(sizeof buffer_) ? Remaining() : sizeof buffer_;
  const size_t wanted = static_cast<size_t>(wanted64);
  size_t got = 0;
  while (got < wanted) {
    const size_t n = source_.ReadAt(pos_ + static_cast<int64_t>(got), buffer_ + got, wanted - got);
    // A zero read stops early, and the buffer keeps what arrived; the result is false only if
    // nothing did.
    if (n == 0) break;
    got += n;
  }
  bufferStart_ = pos_;
  bufferLength_ = got;
  return got > 0;
}

bool ByteReader::Read(void* out, size_t count) {
  // A request larger than Remaining() fails before any byte is read.
  if (!ok() || static_cast<uint64_t>(count) > static_cast<uint64_t>(Remaining())) return false;
  auto* dst = static_cast<uint8_t*>(out);
  while (count > 0) {
    const bool inBuffer = pos_ >= bufferStart_ && pos_ < bufferStart_ + static_cast<int64_t>(bufferLength_);
    // Outside the buffered window, Fill reloads from pos_, so offset below becomes 0.
    if (!inBuffer && !Fill()) return false;
    const size_t offset = static_cast<size_t>(pos_ - bufferStart_);
    size_t n = bufferLength_ - offset;
    if (n > count) n = count;
    std::memcpy(dst, buffer_ + offset, n);
    dst += n;
    count -= n;
    pos_ += static_cast<int64_t>(n);
  }
  return true;
}

bool ByteReader::U16LE(uint32_t* out) {
  uint8_t b[2];
  if (!Read(b, 2)) return false;
  *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8;
  return true;
}

bool ByteReader::U16BE(uint32_t* out) {
  uint8_t b[2];
  if (!Read(b, 2)) return false;
  *out = static_cast<uint32_t>(b[0]) << 8 | static_cast<uint32_t>(b[1]);
  return true;
}

bool ByteReader::U32LE(uint32_t* out) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool ByteReader::U32BE(uint32_t* out) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  *out = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         static_cast<uint32_t>(b[3]);
  return true;
}

}  // namespace image_tool
