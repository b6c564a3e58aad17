// kebzo_font_maker: rasterises a TrueType/OpenType font into a binary font file and a font image with its
// three-line description.
#include <cstdio>
#include <string>

#include "common/png_writer.h"
#include "common/tool_args.h"
#include "font_maker/font_files.h"
#include "font_maker/font_raster.h"

namespace {

using namespace kbz::tools;

constexpr const char* kUsage =
    "usage: kebzo_font_maker --font FILE.ttf --size PIXELS [--first CODE] [--last CODE]\n"
    "                        [--kft OUT.kft] [--image OUT.png --description OUT.txt [--image-name NAME]]\n"
    "                        [--title TEXT]\n"
    "  Codes are Unicode code points from 0 to 255 (default 32 to 255). The binary font file's name must\n"
    "  contain \".kft\". The description's first line names the image as the game opens it (default: the\n"
    "  file name part of --image). --title sets the binary file's description string.\n";

// It returns exit status 1, so every error path can end with return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "kebzo_font_maker: %s\n", message.c_str());
  return 1;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Only '/' counts as a separator; the result is the default image name on the description's first
// line.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  ToolArgs args;
  // "help" is the only switch, so every other "--name" consumes the next argument as its value.
  if (!args.Parse(argc, argv, {"help"})) return Fail(args.error() + "\n" + kUsage);
  if (args.Has("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  int64_t size = 0, first = 0, last = 0;
  // The fallback of 0 for size lies outside its range and marks it as absent, which the
  // required-options check below catches.
  if (!args.Int("size", kMinPixelSize, kMaxPixelSize, 0, &size) || !args.Int("first", 0, 255, 32, &first) ||
      !args.Int("last", 0, 255, 255, &last))
    return Fail(args.error());
  const std::string fontPath = args.Text("font");
  const std::string kftPath = args.Text("kft");
  const std::string imagePath = args.Text("image");
  const std::string descriptionPath = args.Text("description");
  const std::string imageName = args.Text("image-name", BaseName(imagePath));
  const std::string title = args.Text("title");
  // Has tells an explicit empty --title from none, so an empty title writes an empty description
  // instead of the generated one.
  const bool hasTitle = args.Has("title");
  if (!args.positional().empty()) return Fail("unexpected argument '" + args.positional().front() + "'\n" + kUsage);
  // Every option must be read above this check, because reading marks it used; an option read only
  // later would be reported as unknown.
  if (!args.Unused().empty()) return Fail("unknown option " + args.Unused().front() + "\n" + kUsage);
  if (fontPath.empty() || size == 0) return Fail(std::string("--font and --size are required\n") + kUsage);
  if (first > last) return Fail("--first must not be above --last");
  if (kftPath.empty() && imagePath.empty()) return Fail("nothing to write: give --kft and/or --image");
  // ".kft" may stand anywhere in the name, so "a.kft.bak" is accepted.
  if (!kftPath.empty() && kftPath.find(".kft") == std::string::npos)
    return Fail("the binary font file's name must contain \".kft\" ('" + kftPath + "')");
  if (imagePath.empty() != descriptionPath.empty()) return Fail("--image and --description go together");

  static RasterFont font;  // 256 glyphs: too large for the stack
  std::string error;
  if (!RasteriseFont(fontPath, static_cast<int>(size), static_cast<int>(first), static_cast<int>(last), &font, &error))
    return Fail(error);
  // This must run after rasterising and before encoding, because both formats take their step and
  // width from the trimmed ink.
  FitInkToAdvances(&font);

  // Everything is encoded first, so that a refusal leaves no file behind.
  std::string kftBytes, pngBytes, descriptionBytes;
  if (!kftPath.empty()) {
    std::string description = title;
    if (!hasTitle) {
      // The buffer holds kMaxDescriptionLength bytes plus the terminator, so snprintf truncates
      // the generated text to a length EncodeKft accepts.
      char text[kMaxDescriptionLength + 1];
      std::snprintf(text, sizeof text, "%s %s %dpx", font.family.c_str(), font.style.c_str(), font.pixelSize);
      description = text;
    }
    kftBytes = EncodeKft(font, description, &error);
    if (kftBytes.empty()) return Fail(error);
  }
  if (!imagePath.empty()) {
    // The rasteriser stores the requested range, so these equal the parsed --first and --last.
    descriptionBytes = EncodeDescription(imageName, font.first, font.last);
    if (descriptionBytes.empty())
      return Fail("the image name '" + imageName + "' cannot stand on a description line (1 to " +
                  std::to_string(kMaxImageNameLength) + " characters, no line breaks)");
    PngImage image;
    image.colorType = kPngRgba;
    // BuildFontImage fills the pixel rows and both sides directly in the image that is encoded
    // next.
    if (!BuildFontImage(font, &image.rows, &image.width, &image.height, &error)) return Fail(error);
    pngBytes = EncodePng(image);
    if (pngBytes.empty()) return Fail("cannot encode the font image");
  }
  // Writes run in the order binary file, image, description, and the first failed write stops the
  // later ones.
  if (!kftPath.empty() && !WriteBytes(kftPath, kftBytes)) return Fail("cannot write '" + kftPath + "'");
  if (!imagePath.empty() && !WriteBytes(imagePath, pngBytes)) return Fail("cannot write '" + imagePath + "'");
  if (!imagePath.empty() && !WriteBytes(descriptionPath, descriptionBytes))
    return Fail("cannot write '" + descriptionPath + "'");
  return 0;
}
