// Whether a library file on disk is whole: the extent its own headers give (ELF or PE) against its size.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/library.h"

namespace kbz::platform {

namespace {

class Reader {
 public:
  explicit Reader(FILE* f) : f_(f) {}
  // Little- or big-endian unsigned value of `bytes` bytes at `offset`; false past the end.
  bool At(uint64_t offset, int bytes, bool big, uint64_t* value) const {
    uint8_t b[8] = {};
    if (offset > static_cast<uint64_t>(INT64_MAX) || std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(b, 1, static_cast<size_t>(bytes), f_) != static_cast<size_t>(bytes))
      return false;
    *value = 0;
    for (int i = 0; i < bytes; ++i)
      *value |= static_cast<uint64_t>(b[big ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return true;
  }

 private:
  FILE* f_;
};

uint64_t Max(uint64_t a, uint64_t b) { return a > b ? a : b; }

// ELF: the program and section header tables and every segment's bytes. False when the headers cannot be
// read (a file cut inside them).
bool ElfExtent(const Reader& r, const uint8_t* ident, uint64_t* extent) {
  const bool wide = ident[4] == 2, big = ident[5] == 2;
  const int word = wide ? 8 : 4;
  uint64_t phoff = 0, shoff = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
  if (!r.At(wide ? 32 : 28, word, big, &phoff) || !r.At(wide ? 40 : 32, word, big, &shoff) ||
      !r.At(wide ? 54 : 42, 2, big, &phentsize) || !r.At(wide ? 56 : 44, 2, big, &phnum) ||
      !r.At(wide ? 58 : 46, 2, big, &shentsize) || !r.At(wide ? 60 : 48, 2, big, &shnum))
    return false;
  *extent = Max(phoff + phentsize * phnum, shoff != 0 ? shoff + shentsize * shnum : 0);
  for (uint64_t i = 0; i < phnum && i < 4096; ++i) {
    const uint64_t at = phoff + i * phentsize;
    uint64_t offset = 0, fileSize = 0;
    if (!r.At(at + (wide ? 8 : 4), word, big, &offset) || !r.At(at + (wide ? 32 : 16), word, big, &fileSize))
      return false;
    *extent = Max(*extent, offset + fileSize);
  }
  return true;
}

// PE: the section table, every section's raw data, the COFF symbol table with its string table (a build with
// symbols keeps them after the last section, and the system loads the file without them), and the
// certificate table of a signed file.
bool PeExtent(const Reader& r, uint64_t* extent) {
  uint64_t pe = 0, signature = 0, sections = 0, optional = 0, symbols = 0, symbolCount = 0;
  if (!r.At(0x3C, 4, false, &pe) || !r.At(pe, 4, false, &signature) || signature != 0x4550 ||
      !r.At(pe + 6, 2, false, &sections) || !r.At(pe + 12, 4, false, &symbols) ||
      !r.At(pe + 16, 4, false, &symbolCount) || !r.At(pe + 20, 2, false, &optional))
    return false;
  const uint64_t table = pe + 24 + optional;
  *extent = table + 40 * sections;
  for (uint64_t i = 0; i < sections; ++i) {
    uint64_t size = 0, pointer = 0;
    if (!r.At(table + 40 * i + 16, 4, false, &size) || !r.At(table + 40 * i + 20, 4, false, &pointer)) return false;
    if (size != 0) *extent = Max(*extent, pointer + size);
  }
  if (symbols != 0) {
    // 18 bytes a symbol, then the string table, which starts with its own size (those 4 bytes included).
    const uint64_t strings = symbols + 18 * symbolCount;
    uint64_t stringBytes = 0;
    if (!r.At(strings, 4, false, &stringBytes)) return false;
    *extent = Max(*extent, strings + Max(stringBytes, 4));
  }
  // The certificate table: data directory 4, whose address is a file offset. Its place in the optional header
  // depends on the header's kind (0x10B: 32-bit, 0x20B: 64-bit).
  uint64_t magic = 0, directories = 0;
  if (optional >= 2 && r.At(pe + 24, 2, false, &magic) && (magic == 0x10B || magic == 0x20B)) {
    const uint64_t first = magic == 0x10B ? 96 : 112;
    uint64_t offset = 0, bytes = 0;
    if (r.At(pe + 24 + first - 4, 4, false, &directories) && directories > 4 && first + 8 * 5 <= optional &&
        r.At(pe + 24 + first + 8 * 4, 4, false, &offset) && r.At(pe + 24 + first + 8 * 4 + 4, 4, false, &bytes) &&
        offset != 0 && bytes != 0)
      *extent = Max(*extent, offset + bytes);
  }
  return true;
}

}  // namespace

bool LibraryFileComplete(const std::string& path, int64_t* size, int64_t* needed) {
  *size = -1;
  *needed = -1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  Reader r(f);
  uint8_t ident[16] = {};
  const size_t head = std::fread(ident, 1, sizeof ident, f);
  bool complete = true;
  if (std::fseek(f, 0, SEEK_END) == 0) *size = static_cast<int64_t>(std::ftell(f));
  uint64_t extent = 0;
  if (head >= 6 && std::memcmp(ident,
                               "\x7F"
                               "ELF",
                               4) == 0) {
    complete = ElfExtent(r, ident, &extent) && extent <= static_cast<uint64_t>(*size);
    *needed = ElfExtent(r, ident, &extent) ? static_cast<int64_t>(extent) : -1;
  } else if (head >= 2 && ident[0] == 'M' && ident[1] == 'Z') {
    complete = PeExtent(r, &extent) && extent <= static_cast<uint64_t>(*size);
    *needed = PeExtent(r, &extent) ? static_cast<int64_t>(extent) : -1;
  } else if (head < 4) {
    complete = false;  // too short to tell what it is: a file still being written
  }
  std::fclose(f);
  return complete;
}

}  // namespace kbz::platform
