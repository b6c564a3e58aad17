// Fixtures of the input tests.
#include "input/input_fixtures.h"

#include <cstring>

#include "video/image_file.h"

namespace kbz::test {

// Writes the script to input.txt in dir, replacing any earlier one, and runs the host headless
// with the input_probe module for the given frame count; extraArgs go after the fixed arguments,
// as the screenshot option does.
RunResult RunProbe(const TempDir& dir, const std::vector<std::string>& script, int frames, const Env& env,
                   const std::vector<std::string>& extraArgs) {
  std::string text;
  // Every line, the last included, ends with a newline.
  for (const std::string& line : script) text += line + "\n";
  dir.Write("input.txt", text);
  std::vector<std::string> args = {"--headless",           "--module", TestModulePath("input_probe"), "--frames",
                                   std::to_string(frames), "--input",  dir.File("input.txt")};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return RunKebzo(args, dir.path(), env);
}

// A line equal to the prefix yields an empty string; an empty prefix returns every line whole.
std::vector<std::string> After(const RunResult& r, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : r.Lines())
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

namespace {
// Little-endian: low byte first, as Put32 also writes.
void Put16(std::string* s, uint16_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

// Written in order: the magic text, two zero bytes, three 32-bit fields, a 256-byte identity
// table, then 256 glyph records of four 16-bit fields plus size × size white 32-bit pixels.
std::string SolidFontBytes(int32_t lineHeight, int32_t pixelSize, uint16_t glyphSize) {
  std::string s = "KBZ_Font_v1";
  s.push_back('\0');                                // ignored byte
  s.push_back('\0');                                // empty description
  // For pixelSize 14 this gives a baseline of 12.
  Put32(&s, static_cast<uint32_t>(pixelSize - 2));  // baseline
  Put32(&s, static_cast<uint32_t>(pixelSize));
  Put32(&s, static_cast<uint32_t>(lineHeight));
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  for (int c = 0; c < 256; ++c) {
    // Other codes get width and height 0 and no pixel data.
    const bool drawn = c >= 33 && c <= 126;
    const uint16_t size = drawn ? glyphSize : 0;
    Put16(&s, 0);  // offsetY
    Put16(&s, 0);  // stored advance, ignored
    Put16(&s, size);
    Put16(&s, size);
    // With glyphSize 2: four pixels, 16 bytes per drawn record.
    for (int p = 0; p < size * size; ++p) Put32(&s, 0xFFFFFFFFu);
  }
  return s;
}

// Through the image decoder module, as the video tests read their screenshots.
Picture ReadPicture(const std::string& path) {
  Picture picture;
  RgbImage image;
  // On failure width and height stay 0 and rgb stays empty, which callers check.
  if (!LoadImageFile(path, &image)) return picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + x] = image.At(x, y);
  return picture;
}

}  // namespace kbz::test
