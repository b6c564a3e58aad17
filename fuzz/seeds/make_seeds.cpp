// Writes the seed corpus of every fuzz target: small valid inputs of each format and a few near misses, into
// <folder>/<target>/. Run by the build; the fuzzers start from these and the replay tests run them.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
// The corpus root given on the command line; every seed path is built under it.
std::string g_root;
// Failures are counted rather than stopping the program, so every seed is still attempted; main
// then returns 1 and writes no stamp.
int g_failures = 0;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = g_root + "/" + target;
  // The result is ignored: a folder that already exists is fine, and any other failure shows up as
  // the fopen failure below.
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
    ++g_failures;
  }
  // Closes the file even after a failed write.
  if (f != nullptr) std::fclose(f);
}

// Little-endian, low byte first: 0x1234 is written as 0x34, 0x12.
void U16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<char>(v & 0xFF));
  b->push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low half first, so 0x11223344 comes out as 44 33 22 11.
void U32(Bytes* b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}

// ---- ReadConfig and the input script: plain text.

void ConfigSeeds() {
  Put("config", "both", "enable_console 1\nlog_to_file 0\n");
  // One setting per form: leading spaces, '=' as the separator, and a tab with a negative value
  // ending in CRLF.
  Put("config", "comments", "# developer switches\n  enable_console 1\nlog_to_file=1\nenable_console\t-7\r\n");
  // No newline follows the 600 x's, so "log_to_file 1" sits at the end of that long first line.
  Put("config", "long-line", std::string(600, 'x') + "log_to_file 1\n" + "enable_console 99999999999999\n");
  Put("config", "no-newline", "enable_console +1");
  Put("config", "display", "fullscreen_desktop 1\nscale aspect\nscale integers\n scale stretch\n");
}

void InputScriptSeeds() {
  Put("input_script", "every-event",
      "# every kind of event\n0 key down 65\n1 key up 65\n2 char 97\n3 mouse move 10 20\n"
      "4 mouse down left 10 20\n5 mouse up right 65535 0\n6 mouse down middle 1 1\n"
      "7 activate\n8 deactivate\n9 minimize\n10 restore\n11 close\n");
  Put("input_script", "recorded",
      "# kebzo recording\n0 restore\n0 step 17\n1 key down 65\n1 char 97\n1 step 3\n"
      "2 step 3600000\n");
  Put("input_script", "bad-step", "0 step 16\n0 step 0\n");
  Put("input_script", "bad-line", "0 key down 65\n1 key sideways 65\n");
  Put("input_script", "modes", "640x480x24,800x600x16,1024x768x32");
  Put("input_script", "fault", "lost-back-hard@12");
  // The last line's time is 4294967295, the largest 32-bit unsigned value.
  Put("input_script", "crlf", "0\tchar 13\r\n4294967295 close # last pass\r\n");
  Put("input_script", "wheel-and-pads",
      "0 wheel 120\n0 wheel -32768 32767\n1 pad connect 0 Test Pad\n1 pad down 0 a\n2 pad up 0 dpright\n"
      "3 pad axis 3 triggerleft -32768\n4 pad disconnect 0\n5 pad connect 1\n");
}

// ---- Binary font files.

Bytes BinaryFont(int version, const std::string& description, int glyphs, bool truncate) {
  // The magic string and its null byte take 12 bytes; the description and its null follow.
  Bytes b = version == 1 ? "KBZ_Font_v1" : "KBZ_Font_v2";
  b.push_back('\0');
  b += description;
  b.push_back('\0');
  U32(&b, 9);   // baseline
  U32(&b, 12);  // pixel size
  U32(&b, 14);  // line height
  // 256 bytes holding the values 0 to 255 in order, after the three header numbers.
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
  for (int code = 0; code < 256; ++code) {
    // Only the first glyphs codes from 'A' get pixels. Width is 1 + code % 3 and height is 2: with
    // 3 glyphs, 'A' (65) is 3 wide, 'B' 1 wide and 'C' 2 wide.
    const bool drawn = code >= 'A' && code < 'A' + glyphs;
    const int w = drawn ? 1 + code % 3 : 0, h = drawn ? 2 : 0;
    // 0xFFFE reads as -2 when taken as a signed 16-bit value.
    U16(&b, 0xFFFE);                    // offsetY
    if (version == 2) U16(&b, 1);       // offsetX
    U16(&b, static_cast<uint32_t>(w));  // stored advance, ignored
    U16(&b, static_cast<uint32_t>(w));
    U16(&b, static_cast<uint32_t>(h));
    // Each pixel is opaque, with all three colour channels equal to the code.
    for (int p = 0; p < w * h; ++p) U32(&b, 0xFF000000u | static_cast<uint32_t>(code * 0x010101));
  }
  // Code 255 has no pixels, so its record is the last one, 10 bytes in version 2; removing 5 bytes
  // ends the file inside that record.
  if (truncate) b.resize(b.size() - 5);
  return b;
}

void FontSeeds() {
  Put("font_binary", "v1", BinaryFont(1, "tiny", 3, false));
  Put("font_binary", "v2", BinaryFont(2, "", 4, false));
  Put("font_binary", "truncated", BinaryFont(2, "cut short", 2, true));
  Bytes huge = BinaryFont(2, "", 0, false);
  // 12 bytes of magic and null, 1 byte for the empty description's null, 12 for the three numbers
  // and 256 for the table. This keeps the header and drops every glyph record.
  huge.resize(12 + 1 + 12 + 256);
  // A new first record: zero offsets and stored advance, then width and height of 0xFFFF each,
  // with no pixel bytes after them.
  U16(&huge, 0), U16(&huge, 0), U16(&huge, 0), U16(&huge, 0xFFFF), U16(&huge, 0xFFFF);
  Put("font_binary", "huge-glyph", huge);
  // The explicit length of 13 keeps both embedded null bytes, which a plain literal conversion
  // would cut off.
  Put("font_binary", "bad-magic", Bytes("KBZ_Font_v3\0\0", 13));
}

// Text font input: 16-bit description length, the description, then the image (16-bit width, 16-bit height,
// pixel bytes R, G, B, A repeated).
Bytes TextFont(const std::string& description, int width, int height, const Bytes& pattern) {
  Bytes b;
  U16(&b, static_cast<uint32_t>(description.size()));
  b += description;
  U16(&b, static_cast<uint32_t>(width));
  U16(&b, static_cast<uint32_t>(height));
  return b + pattern;
}

void TextFontSeeds() {
  // Alpha 255 marks every pixel of a 4-pixel period: markers at every fourth column of the bottom row.
  const Bytes markers("\x10\x20\x30\xFF\x10\x20\x30\x80\x10\x20\x30\x80\x10\x20\x30\x80", 16);
  Put("font_text", "three-chars", TextFont("font.png\r\n32\r\n34\r\n", 16, 3, markers));
  Put("font_text", "bare-lf", TextFont("font.png\n65\n90\n", 16, 3, markers));
  Put("font_text", "refused-image", TextFont("!missing.png\r\n0\r\n255\r\n", 4, 4, markers));
  // A 12-byte pattern: one opaque pixel and two zero pixels. Since 3000 divides by 3, the opaque
  // pixel falls on columns 0, 3, 6 and so on of each row.
  Put("font_text", "wide-cell", TextFont("font.png\r\n0\r\n1\r\n", 3000, 2, Bytes("\0\0\0\xFF", 4) + Bytes(8, '\0')));
  Put("font_text", "numbers", TextFont("font.png\r\n-5\r\n99999999999\r\n", 8, 2, markers));
}

// ---- Animation descriptions. The fuzz target's decoder serves any name except those starting with '!'.

void AnimSeeds() {
  Put("anim", "two-frames", "kbz anim\n2\nframe0.png\nframe1.png\n");
  Put("anim", "crlf-missing-frame", "kbz anim\r\n3\r\nframe0.png\r\n!missing.png\r\n");
  Put("anim", "bad-header", "kbz anime\n1\nframe.png\n");
  // Declares the largest 32-bit signed count while naming only one frame.
  Put("anim", "huge-count", "kbz anim\n2147483647\nframe.png\n");
  Put("anim", "negative-count", "kbz anim\n-3\nframe.png\n");
  Put("anim", "no-count", "kbz anim\n");
}

// ---- WAV files: the 44-byte header and the data.

Bytes Wav(uint32_t formatSize, int channels, uint32_t rate, int bits, int32_t dataBytes, size_t actualData) {
  Bytes b = "RIFF";
  // The RIFF size is the file length minus 8: the 44-byte header plus actualData, less 8, gives 36
  // + actualData.
  U32(&b, 36 + static_cast<uint32_t>(actualData));
  b += "WAVEfmt ";
  U32(&b, formatSize);
  U16(&b, 1);
  U16(&b, static_cast<uint32_t>(channels));
  U32(&b, rate);
  // Byte rate is the rate times the block size: 44100 Hz, stereo, 16 bits gives 176400.
  U32(&b, rate * static_cast<uint32_t>(channels * bits / 8));
  U16(&b, static_cast<uint32_t>(channels * bits / 8));
  U16(&b, static_cast<uint32_t>(bits));
  b += "data";
  // The declared data size can differ from what follows: "short-data" declares 100000 bytes and
  // carries 40.
  U32(&b, static_cast<uint32_t>(dataBytes));
  for (size_t i = 0; i < actualData; ++i) b.push_back(static_cast<char>((i * 37) & 0xFF));
  return b;
}

// A WAV file chunk by chunk: a chunk with its header and, after an odd size, its pad byte.
Bytes WavChunk(const char* tag, const Bytes& body) {
  Bytes b = tag;
  U32(&b, static_cast<uint32_t>(body.size()));
  b += body;
  // The pad byte is not counted in the chunk size: a 3-byte body takes 4 + 4 + 3 + 1 = 12 bytes.
  if (body.size() % 2 != 0) b.push_back('\0');
  return b;
}

// A format chunk's body: format code, channels, rate, bits; extensible (40 bytes, the code in the sub-format)
// when asked.
Bytes WavFormat(uint32_t format, int channels, uint32_t rate, int bits, bool extensible) {
  Bytes b;
  // 0xFFFE marks the extensible form; the real format code moves into the sub-format below.
  U16(&b, extensible ? 0xFFFE : format);
  U16(&b, static_cast<uint32_t>(channels));
  U32(&b, rate);
  U32(&b, rate * static_cast<uint32_t>(channels * bits / 8));
  U16(&b, static_cast<uint32_t>(channels * bits / 8));
  U16(&b, static_cast<uint32_t>(bits));
  if (extensible) {
    // 22 extra bytes: valid bits (2), channel mask (4) and sub-format (16). Mask 4 is the front
    // centre speaker for mono and 3 is front left plus right.
    U16(&b, 22);
    U16(&b, static_cast<uint32_t>(bits));
    U32(&b, channels == 1 ? 4 : 3);
    U16(&b, format);
    // The 14 fixed bytes that complete the 16-byte sub-format after its 2-byte code.
    b += Bytes("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  return b;
}

Bytes WavRiff(const Bytes& chunks) {
  Bytes b = "RIFF";
  // The RIFF size counts the "WAVE" tag plus all the chunks.
  U32(&b, 4 + static_cast<uint32_t>(chunks.size()));
  return b + "WAVE" + chunks;
}

Bytes Pattern(size_t bytes) {
  Bytes b;
  for (size_t i = 0; i < bytes; ++i) b.push_back(static_cast<char>((i * 37) & 0xFF));
  return b;
}

void WavSeeds() {
  const Bytes list = WavChunk("LIST", "INFOISFT\x05\x00\x00\x00tool\x00");
  Put("wav", "list-before-data",
      WavRiff(WavChunk("fmt ", WavFormat(1, 2, 22050, 16, false)) + list + WavChunk("data", Pattern(64))));
  Put("wav", "odd-chunk-fact",
      WavRiff(WavChunk("fmt ", WavFormat(1, 1, 8000, 16, false)) + WavChunk("junk", "abc") +
              WavChunk("fact", "\x20\x00\x00\x00") + WavChunk("data", Pattern(64))));
  Put("wav", "extensible-24",
      WavRiff(WavChunk("fmt ", WavFormat(1, 2, 48000, 24, true)) + WavChunk("data", Pattern(96))));
  Put("wav", "float-32", WavRiff(WavChunk("fmt ", WavFormat(3, 1, 44100, 32, false)) + WavChunk("data", Pattern(64))));
  Put("wav", "extensible-float",
      WavRiff(WavChunk("fmt ", WavFormat(3, 2, 44100, 32, true)) + WavChunk("data", Pattern(64))));
  Put("wav", "int-32", WavRiff(WavChunk("fmt ", WavFormat(1, 1, 22050, 32, false)) + WavChunk("data", Pattern(40))));
  Put("wav", "three-channels",
      WavRiff(WavChunk("fmt ", WavFormat(1, 3, 22050, 16, false)) + WavChunk("data", Pattern(48))));
  Put("wav", "stereo-16", Wav(16, 2, 44100, 16, 400, 400));
  Put("wav", "mono-16", Wav(16, 1, 22050, 16, 64, 64));
  Put("wav", "mono-8", Wav(16, 1, 11025, 8, 32, 32));
  Put("wav", "short-data", Wav(16, 2, 44100, 16, 100000, 40));
  // Declares an 18-byte format chunk, but only the 16 bytes of fields come before "data".
  Put("wav", "format-18", Wav(18, 1, 22050, 16, 16, 16));
  Put("wav", "zero-channels", Wav(16, 0, 22050, 16, 16, 16));
  Put("wav", "header-only", Wav(16, 2, 44100, 16, 0, 0));
  // Cut at 30 bytes, inside the format chunk.
  Put("wav", "short-header", Wav(16, 2, 44100, 16, 0, 0).substr(0, 30));
}

// ---- Ogg Vorbis files, encoded here.

Bytes Ogg(int channels, long rate, int frames, float quality) {
  Bytes out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A nonzero return means the encoder cannot produce this mode; the failure is counted and empty
  // bytes are returned.
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    std::fprintf(stderr, "make_seeds: the encoder refused %d channels at %ld Hz\n", channels, rate);
    ++g_failures;
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "seed");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // Every stream uses serial 1234, so "chained" joins two streams that share one serial.
  ogg_stream_init(&os, 1234);
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  auto append = [&out](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
    out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
  };
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  int written = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 512 frames per pass: 1500 frames go in as 512, 512 and 476, and then 0.
    const int chunk = frames - written < 512 ? frames - written : 512;
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, chunk);
      for (int i = 0; i < chunk; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = 0.5f * std::sin(static_cast<float>(written + i) * 0.05f * static_cast<float>(c + 1));
      vorbis_analysis_wrote(&vd, chunk);
      written += chunk;
    } else {
      // Writing zero frames ends the input, so the encoder finishes and its last page carries the
      // end-of-stream flag that stops the outer loop.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

void OggSeeds() {
  const Bytes mono = Ogg(1, 11025, 1500, 0.0f);
  const Bytes stereo = Ogg(2, 22050, 3000, 0.1f);
  Put("ogg", "mono-11025", mono);
  Put("ogg", "stereo-22050", stereo);
  Put("ogg", "chained", mono + stereo);
  Put("ogg", "truncated", stereo.substr(0, stereo.size() / 2));
}

// ---- Images. The first byte picks the extension: 0 .png, 1 .bmp, 2 .tga, 3 .gif, 4 .jpg, 5 none.

SDL_Surface* TestPicture(int w, int h, bool alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
  if (s == nullptr) return nullptr;
  auto* p = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * s->format->BytesPerPixel; ++x) p[y * s->pitch + x] = static_cast<uint8_t>(x * 40 + y * 90);
  return s;
}

Bytes Saved(SDL_Surface* s, int (*save)(SDL_Surface*, SDL_RWops*, int)) {
  Bytes out;
  // The SDL encoders write to a file, so the image goes to a scratch file under the root and is
  // read back. Passing 1 makes the save call close the RWops.
  SDL_RWops* rw = s != nullptr ? SDL_RWFromFile((g_root + "/.scratch").c_str(), "wb") : nullptr;
  FILE* f = rw != nullptr && save(s, rw, 1) == 0 ? std::fopen((g_root + "/.scratch").c_str(), "rb") : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "make_seeds: cannot encode an image: %s\n", SDL_GetError());
    ++g_failures;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  // Removed so the scratch file never stays in the corpus root.
  std::remove((g_root + "/.scratch").c_str());
  return out;
}

// Wrappers that give SDL_SaveBMP_RW and IMG_SaveJPG_RW the same signature as IMG_SavePNG_RW; the
// JPEG quality is 80.
int SaveBmp(SDL_Surface* s, SDL_RWops* rw, int freeDst) { return SDL_SaveBMP_RW(s, rw, freeDst); }
int SaveJpg(SDL_Surface* s, SDL_RWops* rw, int freeDst) { return IMG_SaveJPG_RW(s, rw, freeDst, 80); }

Bytes Tga(int w, int h, bool rle) {
  Bytes b;
  b.push_back(0);  // id length
  b.push_back(0);  // no colour map
  // TGA image type 10 is run-length true colour and type 2 is uncompressed true colour.
  b.push_back(static_cast<char>(rle ? 10 : 2));
  b.append(5, '\0');       // colour map description
  U16(&b, 0), U16(&b, 0);  // origin
  U16(&b, static_cast<uint32_t>(w)), U16(&b, static_cast<uint32_t>(h));
  b.push_back(32);
  b.push_back(0x28);  // top-left origin, 8 alpha bits
  for (int i = 0; i < w * h; ++i) {
    if (rle) b.push_back(0);  // a raw packet of one pixel
    // Stored little-endian, so 0x80 lands in the fourth byte of each pixel.
    U32(&b, 0x80000000u | static_cast<uint32_t>(i * 0x0A0B0C));
  }
  return b;
}

// A GIF whose LZW stream holds only literal codes, with a clear code before the code size would grow.
Bytes Gif(int w, int h) {
  Bytes b = "GIF89a";
  U16(&b, static_cast<uint32_t>(w)), U16(&b, static_cast<uint32_t>(h));
  // The low three bits, 1, give 2^(1+1) = 4 table entries.
  b.push_back(static_cast<char>(0xF1));  // global colour table of 4 entries
  b.push_back(0), b.push_back(0);
  // Four colours: black, then one with only the first channel at 0xFF, one with only the second,
  // one with only the third.
  const char palette[12] = {0, 0, 0, '\xFF', 0, 0, 0, '\xFF', 0, 0, 0, '\xFF'};
  b.append(palette, 12);
  b += Bytes("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // transparency of index 0
  b.push_back(',');
  U16(&b, 0), U16(&b, 0), U16(&b, static_cast<uint32_t>(w)), U16(&b, static_cast<uint32_t>(h));
  // No local colour table and no interlacing.
  b.push_back(0);
  b.push_back(2);  // minimum code size
  // With minimum code size 2, 4 is the clear code and 5 the end code, and codes start at 3 bits.
  // Two literals after a clear add only entry 6, so the width never reaches 4 bits.
  std::vector<int> codes{4};
  for (int i = 0; i < w * h; ++i) {
    if (i % 2 == 0 && i > 0) codes.push_back(4);
    // Pixel indices cycle 0, 1, 2, 3 through the palette.
    codes.push_back(i % 4);
  }
  codes.push_back(5);
  Bytes data;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    // Packs 3-bit codes from the low bit up. For codes 4, 0, 1: acc becomes 4, then 4 | 1 << 6 =
    // 68 at 9 bits, so 0x44 is written and 1 bit stays.
    acc |= static_cast<uint32_t>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) data.push_back(static_cast<char>(acc & 0xFF));
  // LZW data goes in sub-blocks of at most 255 bytes, each preceded by its length; the zero byte
  // after the loop ends the run.
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = data.size() - i < 255 ? data.size() - i : 255;
    b.push_back(static_cast<char>(n));
    b += data.substr(i, n);
  }
  b.push_back(0);
  b.push_back(';');
  return b;
}

void ImageSeeds() {
  SDL_Surface* rgba = TestPicture(5, 3, true);
  SDL_Surface* rgb = TestPicture(4, 4, false);
  Put("image", "rgba.png", Bytes(1, '\0') + Saved(rgba, IMG_SavePNG_RW));
  Put("image", "rgb.bmp", Bytes(1, '\1') + Saved(rgb, SaveBmp));
  Put("image", "rgba.tga", Bytes(1, '\2') + Tga(3, 2, false));
  Put("image", "rle.tga", Bytes(1, '\2') + Tga(2, 2, true));
  Put("image", "tiny.gif", Bytes(1, '\3') + Gif(3, 3));
  Put("image", "rgb.jpg", Bytes(1, '\4') + Saved(rgb, SaveJpg));
  // PNG bytes with first byte 5, so the target writes them under a name with no extension.
  Put("image", "png-without-extension", Bytes(1, '\5') + Saved(rgb, IMG_SavePNG_RW));
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(rgb);
}

// ---- The extension's drawing: kind, sizes, options, blend factors, alpha, pixel seed, rectangle, then the
// call's own values (see fuzz/targets/fuzz_draw.cpp).

Bytes DrawScene(uint8_t kind, uint8_t options, uint8_t srcFactor, uint8_t dstFactor, uint8_t alpha,
                std::initializer_list<int> rect) {
  Bytes b;
  // The kind comes first, then the fixed sizes 12, 9, 30, 20, then options, the two factors and
  // alpha.
  for (uint8_t v : {kind, uint8_t{12}, uint8_t{9}, uint8_t{30}, uint8_t{20}, options, srcFactor, dstFactor, alpha})
    b.push_back(static_cast<char>(v));
  U32(&b, 0x2545F491u);  // pixel seed
  // Each rectangle value is kept to 16 bits: -5 becomes 0xFFFB.
  for (int v : rect) U16(&b, static_cast<uint32_t>(v) & 0xFFFF);
  return b;
}

void DrawSeeds() {
  // Tinted: inside, across the target's corner, a part past the bitmap's edges.
  Bytes b = DrawScene(0, 1, 2, 4, 255, {0, 0, 13, 10});
  U16(&b, 3), U16(&b, 2), U32(&b, 0xFFFFFFFFu);
  Put("draw", "tinted-inside", b);
  b = DrawScene(0, 3, 1, 0, 128, {2, 1, 9, 8});
  // -4 becomes 0xFFFC.
  U16(&b, static_cast<uint32_t>(-4) & 0xFFFF), U16(&b, 17), U32(&b, 0x80FF4020u);
  Put("draw", "tinted-corner", b);
  b = DrawScene(0, 4, 2, 1, 200, {-5, -3, 40, 30});
  U16(&b, 1), U16(&b, 1), U32(&b, 0xC0102030u);
  Put("draw", "tinted-self-part-past-edges", b);
  // Transformed, on the 1/16 grid: turned and scaled with filtering; mirrored; a quarter turn, self.
  auto transform = [](Bytes b, std::initializer_list<int> grid, uint32_t tint, uint32_t flags) {
    for (int v : grid) U16(&b, static_cast<uint32_t>(v) & 0xFFFF);
    U32(&b, tint), U32(&b, flags);
    return b;
  };
  Put("draw", "transformed-turned-bilinear",
      transform(DrawScene(1, 1, 2, 4, 255, {0, 0, 12, 9}), {240, 160, 96, 72, 24, 40, 30 * 16}, 0xFFFFFFFFu, 4));
  Put("draw", "transformed-mirrored",
      transform(DrawScene(1, 0, 1, 0, 255, {1, 1, 11, 8}), {8, 8, 0, 0, 32, 16, 0}, 0xFF80C0FFu, 3));
  Put("draw", "transformed-quarter-turn-self",
      transform(DrawScene(1, 6, 2, 1, 90, {0, 0, 30, 20}), {160, 160, 8, 8, 16, 16, 90 * 16}, 0x7FFFFFFFu, 0));
  // Raw floats: a huge angle and tiny scales.
  b = DrawScene(1, 16 | 1, 2, 4, 255, {0, 0, 12, 9});
  for (uint32_t bits : {0x41200000u, 0x41000000u, 0x40000000u, 0x3F800000u, 0x3B800000u, 0x43800000u, 0x4E6E6B28u})
    U32(&b, bits);
  U32(&b, 0xFFFFFFFFu), U32(&b, 4);
  Put("draw", "transformed-raw-floats", b);
  // Text: plain, wrapped, centred with line feeds.
  auto text = [](Bytes b, uint32_t flags, int wrap, uint32_t tint, int x, int y, const char* words) {
    // Flags, wrap width, tint and position come first; the words run to the end of the input with
    // no length or terminator.
    U32(&b, flags), U16(&b, static_cast<uint32_t>(wrap) & 0xFFFF), U32(&b, tint);
    U16(&b, static_cast<uint32_t>(x) & 0xFFFF), U16(&b, static_cast<uint32_t>(y) & 0xFFFF);
    return b + words;
  };
  Put("draw", "text-plain", text(DrawScene(2, 0, 2, 4, 255, {0, 0, 1, 1}), 0, 0, 0xFFFFFFFFu, 2, 3, "Hello, kAbz!"));
  Put("draw", "text-wrapped",
      text(DrawScene(2, 0, 1, 0, 255, {0, 0, 1, 1}), 1, 20, 0xFF40FF40u, 0, 0, "two words and\nmore of them"));
  Put("draw", "text-centred", text(DrawScene(2, 32, 2, 1, 180, {0, 0, 1, 1}), 0x20, 0, 0x80FFFFFFu, 15, 1, "ab\ncd e"));
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, is required.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  g_root = argv[1];
  mkdir(g_root.c_str(), 0755);
  ConfigSeeds();
  InputScriptSeeds();
  FontSeeds();
  TextFontSeeds();
  AnimSeeds();
  WavSeeds();
  OggSeeds();
  ImageSeeds();
  DrawSeeds();
  // Any failure leaves the stamp unwritten, so the build does not see a complete corpus.
  if (g_failures != 0) return 1;
  // Marks the corpus complete for the build.
  Put(".", ".stamp", "seeds\n");
  // Returns 1 only when writing the stamp itself failed.
  return g_failures == 0 ? 0 : 1;
}
