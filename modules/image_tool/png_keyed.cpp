// libpng decoding of the PNG files that SDL_image gets wrong (see png_keyed.h).
#include "png_keyed.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace image_tool {

namespace {

// Where libpng's next read begins in the source: ReadBytes advances position by each request it
// completes.
struct ReadState {
  ByteSource* source;
  int64_t position;
};

// ReadAt may return fewer bytes than asked, so this loops until count is reached; a zero return
// calls png_error, which jumps back to Run's setjmp and makes Run return false.
void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  size_t done = 0;
  while (done < count) {
    const size_t n = state->source->ReadAt(state->position + static_cast<int64_t>(done), out + done, count - done);
    if (n == 0) png_error(png, "file ends early");
    done += n;
  }
  state->position += static_cast<int64_t>(count);
}

// Warnings are dropped so that libpng prints nothing; errors still end the decode through
// png_error.
void Warn(png_structp, png_const_charp) {}

// Everything that may be live across setjmp is kept here, outside the function whose locals longjmp may undo.
struct Decode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  std::vector<png_bytep> rows;
};

// Any libpng error lands at the setjmp with a false result; whatever d already holds is released
// by DecodeKeyedPng.
bool Run(Decode& d, ReadState& state, const ImageHeader& header) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &state, ReadBytes);
  png_read_info(d.png, d.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(d.png, d.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  // The decoded size must match the checked header, which keeps the allocation below within
  // kMaxDimension.
  if (width != static_cast<png_uint_32>(header.width) || height != static_cast<png_uint_32>(header.height))
    return false;
  png_set_expand(d.png);  // grey below 8 bits to 8 bits, the key to an alpha channel
  png_set_strip_16(d.png);
  png_set_gray_to_rgb(d.png);
  png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);  // only used when there is no alpha channel yet
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  // The transforms must yield 8-bit R, G, B, A; for example, width 3 gives 12 bytes a row, and
  // rowbytes must agree.
  if (png_get_channels(d.png, d.info) != 4 || png_get_bit_depth(d.png, d.info) != 8) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (png_get_rowbytes(d.png, d.info) != rowBytes) return false;
  d.pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
  if (d.pixels == nullptr) return false;
  d.rows.resize(height);
  // Row y starts rowBytes times y into one block, so png_read_image fills the picture in place.
  for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.pixels + rowBytes * y;
  png_read_image(d.png, d.rows.data());
  png_read_end(d.png, nullptr);
  return true;
}

}  // namespace

bool NeedsKeyedPngDecoder(const ImageHeader& header) {
  if (header.format != ImageFormat::kPng || !header.pngHasTransparency) return false;
  return header.pngColorType == 0 || (header.pngColorType == 2 && header.pngDepth == 16);
}

bool DecodeKeyedPng(ByteSource& source, const ImageHeader& header, Picture* picture) {
  Decode d;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warn);
  if (d.png == nullptr) return false;
  d.info = png_create_info_struct(d.png);
  ReadState state{&source, 0};
  const bool ok = d.info != nullptr && Run(d, state, header);
  // The info struct is passed only if it was created.
  png_destroy_read_struct(&d.png, d.info != nullptr ? &d.info : nullptr, nullptr);
  if (!ok) {
    std::free(d.pixels);
    return false;
  }
  picture->width = header.width;
  picture->height = header.height;
  // Always true: these files carry a colour key whose pixels get alpha 0.
  picture->alpha = true;
  picture->pixels = d.pixels;
  return true;
}

}  // namespace image_tool
