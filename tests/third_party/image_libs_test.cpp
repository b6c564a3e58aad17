// The third-party image libraries as built from third_party/: the headers written by cmake/third_party.cmake
// agree with the compiled code, and PNG, JPEG and deflate data written by the libraries read back.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

constexpr int kWidth = 37;  // not a multiple of 8 or 16: partial blocks and MCU padding
constexpr int kHeight = 21;

std::vector<uint8_t> Picture(int channels) {
  // A smooth ramp (no value wraps round), different in each channel.
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * channels);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The largest value, at x 36, y 20 and channel 3, is 72 + 60 + 90 = 222, under 256.
        pixels[(static_cast<size_t>(y) * kWidth + x) * channels + c] = static_cast<uint8_t>(x * 2 + y * 3 + c * 30);
      }
    }
  }
  return pixels;
}

TEST(ThirdPartyImageLibs, VersionsOfHeadersAndCodeAgree) {
  // Each runtime version must equal its header macro, so the headers and the linked code belong to
  // one build; the literal values tie the test to the release the build expects.
  EXPECT_STREQ(zlibVersion(), ZLIB_VERSION);
  EXPECT_EQ(ZLIB_VERNUM, 0x12d0);
  EXPECT_EQ(png_access_version_number(), static_cast<png_uint_32>(PNG_LIBPNG_VER));
  EXPECT_EQ(PNG_LIBPNG_VER, 10639);
  EXPECT_EQ(JPEG_LIB_VERSION, 62);
  EXPECT_EQ(BITS_IN_JSAMPLE, 8);
}

TEST(ThirdPartyImageLibs, DeflateRoundTrip) {
  std::vector<uint8_t> data = Picture(3);
  // compressBound gives the worst-case packed size, so compress2 cannot run out of room; it then
  // lowers packedSize to the bytes written.
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  // The smooth ramp must pack smaller at level 9.
  EXPECT_LT(packedSize, data.size());
  std::vector<uint8_t> unpacked(data.size());
  uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
  ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize), Z_OK);
  EXPECT_EQ(unpacked, data);
  // A damaged stream is refused, not read past.
  packed[packedSize / 2] ^= 0x55;
  unpackedSize = static_cast<uLongf>(unpacked.size());
  EXPECT_NE(uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize), Z_OK);
}

TEST(ThirdPartyImageLibs, PngRoundTripIsExact) {
  // RGBA has 4 channels and GRAY 1; Picture builds a buffer of the matching size for each.
  for (png_uint_32 format : {static_cast<png_uint_32>(PNG_FORMAT_RGBA), static_cast<png_uint_32>(PNG_FORMAT_GRAY)}) {
    const int channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    std::vector<uint8_t> pixels = Picture(channels);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = format;
    png_alloc_size_t size = 0;
    // With a null buffer the simplified libpng API only reports the size it needs; the second call
    // writes into a buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr));
    png_image_free(&image);

    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, file.data(), size)) << read.message;
    EXPECT_EQ(read.width, static_cast<png_uint_32>(kWidth));
    EXPECT_EQ(read.height, static_cast<png_uint_32>(kHeight));
    // After the header is read, the format is set to the one written, so the decoded bytes must
    // match the source exactly.
    read.format = format;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, back.data(), 0, nullptr)) << read.message;
    EXPECT_EQ(back, pixels) << "format " << format;

    // A file cut short is an error, not a crash.
    png_image cut{};
    cut.version = PNG_IMAGE_VERSION;
    // Half a file may already fail at the header; only when the header reads does finishing the
    // read have to fail.
    if (png_image_begin_read_from_memory(&cut, file.data(), size / 2)) {
      cut.format = format;
      EXPECT_FALSE(png_image_finish_read(&cut, nullptr, back.data(), 0, nullptr));
    }
    png_image_free(&cut);
  }
}

// The manager is the first member, so the err pointer libjpeg passes back can be cast to the whole
// struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Jumps back to the setjmp in ReadJpeg instead of leaving the error to libjpeg's default handler.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& rgb, bool progressive) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer and sets size; it is copied out and released with
  // free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the input description must be set before it and the
  // quality and progression after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // JSAMPROW is non-const, hence the cast; one row of kWidth × 3 bytes is passed per call.
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(info.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

// Decodes a JPEG file to RGB; false when the library reports an error.
bool ReadJpeg(const std::vector<uint8_t>& file, std::vector<uint8_t>* rgb, int* width, int* height) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  // Warnings and errors print nothing; they are still counted in num_warnings or end in
  // error_exit.
  error.manager.output_message = [](j_common_ptr) {};
  // setjmp returns 0 on the way in and non-zero when JpegErrorExit jumps back, which tears down
  // the decoder and reports failure.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // The output colour space can only be chosen between reading the header and starting
  // decompression.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  rgb->assign(static_cast<size_t>(*width) * *height * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &(*rgb)[static_cast<size_t>(info.output_scanline) * *width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  // Warnings are read before finishing, and any warning makes the read fail as an error does.
  const bool warned = error.manager.num_warnings != 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return !warned;
}

TEST(ThirdPartyImageLibs, JpegRoundTripIsClose) {
  const std::vector<uint8_t> rgb = Picture(3);
  for (bool progressive : {false, true}) {
    const std::vector<uint8_t> file = WriteJpeg(rgb, progressive);
    ASSERT_GT(file.size(), 2u);
    // A JPEG file starts with the bytes 0xFF 0xD8.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    std::vector<uint8_t> back;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadJpeg(file, &back, &width, &height)) << "progressive " << progressive;
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    int worst = 0;
    // The worst absolute difference over every byte of every channel.
    for (size_t i = 0; i < rgb.size(); ++i) {
      worst = std::max(worst, std::abs(static_cast<int>(back[i]) - static_cast<int>(rgb[i])));
    }
    // Quality 95 on a smooth gradient: a few levels of error at most.
    EXPECT_LE(worst, 12) << "progressive " << progressive;
  }
}

TEST(ThirdPartyImageLibs, JpegDamagedFilesAreReportedNotRead) {
  std::vector<uint8_t> file = WriteJpeg(Picture(3), false);
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
  // Not a JPEG at all.
  EXPECT_FALSE(ReadJpeg(std::vector<uint8_t>(64, 0x42), &rgb, &width, &height));
  // Cut in the middle of the scan: the library warns and fills in the rest.
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
  // Half a file gives no error but a warning, which ReadJpeg also turns into false.
  EXPECT_FALSE(ReadJpeg(cut, &rgb, &width, &height));
}

}  // namespace
