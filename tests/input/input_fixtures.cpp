// Fixtures of the input tests.
#include "input/input_fixtures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace kbz::test {

RunResult RunProbe(const TempDir& dir, const std::vector<std::string>& script, int frames, const Env& env,
                   const std::vector<std::string>& extraArgs) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  dir.Write("input.txt", text);
  std::vector<std::string> args = {"--headless",           "--module", TestModulePath("input_probe"), "--frames",
                                   std::to_string(frames), "--input",  dir.File("input.txt")};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return RunKebzo(args, dir.path(), env);
}

std::vector<std::string> After(const RunResult& r, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : r.Lines())
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

namespace {
void Put16(std::string* s, uint16_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string SolidFontBytes(int32_t lineHeight, int32_t pixelSize, uint16_t glyphSize) {
  std::string s = "KBZ_Font_v1";
  s.push_back('\0');                                // ignored byte
  s.push_back('\0');                                // empty description
  Put32(&s, static_cast<uint32_t>(pixelSize - 2));  // baseline
  Put32(&s, static_cast<uint32_t>(pixelSize));
  Put32(&s, static_cast<uint32_t>(lineHeight));
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  for (int c = 0; c < 256; ++c) {
    const bool drawn = c >= 33 && c <= 126;
    const uint16_t size = drawn ? glyphSize : 0;
    Put16(&s, 0);  // offsetY
    Put16(&s, 0);  // stored advance, ignored
    Put16(&s, size);
    Put16(&s, size);
    for (int p = 0; p < size * size; ++p) Put32(&s, 0xFFFFFFFFu);
  }
  return s;
}

Picture ReadPicture(const std::string& path) {
  Picture picture;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return picture;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr) return picture;
  picture.width = rgb->w;
  picture.height = rgb->h;
  picture.rgb.resize(static_cast<size_t>(rgb->w) * static_cast<size_t>(rgb->h));
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x)
      picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(rgb->w) + x] = row[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return picture;
}

}  // namespace kbz::test
