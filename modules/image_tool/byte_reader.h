// A bounded, buffered reader over an open file, used to inspect image headers before decoding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image_tool {

// Where the reader's bytes come from: a file opened by the platform's own means.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size in bytes; negative when it cannot be told.
  virtual int64_t Size() = 0;
  // Reads up to count bytes from offset into out; returns how many were read (0 at the end or on an error).
  virtual size_t ReadAt(int64_t offset, void* out, size_t count) = 0;
};

// Every read is checked against the stream's size: a short read is a false result, never a partial value.
class ByteReader {
 public:
  explicit ByteReader(ByteSource& source);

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

  ByteSource& source_;
  int64_t size_ = -1;
  int64_t pos_ = 0;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferLength_ = 0;
  uint8_t buffer_[16384];
};

}  // namespace image_tool
