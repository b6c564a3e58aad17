// kebzo_image_maker: writes deterministic PNG pictures and animation descriptions for tests and the demo.
#include <cstdio>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "common/tool_args.h"
#include "image_maker/image_shapes.h"

namespace {

using namespace kbz::tools;

// kMaxSide is the upper bound given to both the --size and --cell parsing, and kMaxFrames is the
// upper bound for --count.
constexpr int kMaxSide = 16384;
constexpr int kMaxFrames = 1000;

constexpr const char* kUsage =
    "usage: kebzo_image_maker KIND --out FILE.png [--size WxH] [--color RRGGBB[AA]] [--color2 RRGGBB[AA]]\n"
    "         KIND: sprite-alpha (soft disc, per-pixel alpha), sprite-binary (diamond, alpha 0 or 255),\n"
    "               gradient [--vertical], checker [--cell N], solid\n"
    "       kebzo_image_maker frames --out-dir DIR --name BASE --count N [--size WxH] [--name-prefix P]\n"
    "         writes DIR/BASE_0.png ... DIR/BASE_<N-1>.png and DIR/BASE.kan, whose lines name the frames\n"
    "         as P + BASE_<i>.png (the game opens them relative to its working directory)\n"
    "       kebzo_image_maker kan --out FILE.kan FRAME...\n";

// Returns exit status 1, so each caller can end with `return Fail(...)` and pass that status
// straight out of main.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kebzo_image_maker: %s\n", message.c_str());
  return 1;
}

// Binary mode keeps the CR LF line ends of a .kan exactly as encoded. Success needs both a
// complete write and a successful fclose, because fclose flushes buffered bytes and can fail on
// its own.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool WritePicture(const std::string& path, const Picture& picture) {
  return WriteRgbaPng(path, picture.width, picture.height, picture.rgba.data());
}

// Returns 0 when the arguments are acceptable, otherwise Fail's 1, which lets callers write `if
// (const int failed = ...)`. positional()[0] is the kind, so any second positional is extra unless
// positionalAllowed is set. Each caller reads all of its options before calling this.
int CheckArgs(const ToolArgs& args, bool positionalAllowed) {
  if (!positionalAllowed && args.positional().size() > 1)
    return Fail("unexpected argument '" + args.positional()[1] + "'\n" + kUsage);
  if (!args.Unused().empty()) return Fail("unknown option " + args.Unused().front() + "\n" + kUsage);
  return 0;
}

int MakeFrames(ToolArgs& args) {
  int width = 0, height = 0;
  int64_t count = 0;
  // --count defaults to 0, which lies outside its accepted range of 1 to kMaxFrames, so the count
  // == 0 test below detects that --count was not given.
  if (!args.Size("size", kMaxSide, 64, 64, &width, &height) || !args.Int("count", 1, kMaxFrames, 0, &count))
    return Fail(args.error());
  const std::string dir = args.Text("out-dir");
  const std::string base = args.Text("name");
  const std::string prefix = args.Text("name-prefix");
  if (const int failed = CheckArgs(args, false)) return failed;
  if (dir.empty() || base.empty() || count == 0)
    return Fail(std::string("--out-dir, --name and --count are required\n") + kUsage);
  std::vector<std::string> names;
  // With base "walk", prefix "anims/" and count 3, this writes DIR/walk_0.png to DIR/walk_2.png
  // and records the names "anims/walk_0.png" and so on. Frames already written stay on disk if a
  // later step fails.
  for (int i = 0; i < count; ++i) {
    const std::string file = base + "_" + std::to_string(i) + ".png";
    if (!WritePicture(dir + "/" + file, NumberedFrame(width, height, i, static_cast<int>(count))))
      return Fail("cannot write '" + dir + "/" + file + "'");
    names.push_back(prefix + file);
  }
  // An empty result means EncodeAnimation rejected a name, and in that case no .kan file is
  // written.
  const std::string kan = EncodeAnimation(names);
  if (kan.empty()) return Fail("a frame name is too long for a description line");
  if (!WriteBytes(dir + "/" + base + ".kan", kan)) return Fail("cannot write '" + dir + "/" + base + ".kan'");
  return 0;
}

int MakeKan(ToolArgs& args) {
  const std::string out = args.Text("out");
  if (const int failed = CheckArgs(args, true)) return failed;
  // Skips positional()[0], which is the word "kan" itself.
  const std::vector<std::string> frames(args.positional().begin() + 1, args.positional().end());
  if (out.empty() || frames.empty()) return Fail(std::string("--out and at least one frame are required\n") + kUsage);
  const std::string kan = EncodeAnimation(frames);
  if (kan.empty()) return Fail("a frame name is empty, holds a line break or is over 510 characters");
  if (!WriteBytes(out, kan)) return Fail("cannot write '" + out + "'");
  return 0;
}

int MakePicture(const std::string& kind, ToolArgs& args) {
  int width = 0, height = 0;
  int64_t cell = 0;
  Colour a, b;
  uint8_t ca[4], cb[4];
  // When an option is absent its default applies: a 64 x 64 size, the two colour constants and a
  // cell of 8. Each colour arrives as four bytes in r, g, b, a order.
  if (!args.Size("size", kMaxSide, 64, 64, &width, &height) || !args.Color("color", 0xFFA020FF, ca) ||
      !args.Color("color2", 0x2040C0FF, cb) || !args.Int("cell", 1, kMaxSide, 8, &cell))
    return Fail(args.error());
  a = {ca[0], ca[1], ca[2], ca[3]};
  b = {cb[0], cb[1], cb[2], cb[3]};
  // --vertical and --cell are read for every kind, even though only gradient and checker use them.
  const bool vertical = args.Has("vertical");
  const std::string out = args.Text("out");
  if (const int failed = CheckArgs(args, false)) return failed;
  if (out.empty()) return Fail(std::string("--out is required\n") + kUsage);
  Picture picture;
  // An unknown kind is reported only here, after the options have been parsed, so option errors
  // are reported first.
  if (kind == "sprite-alpha") {
    picture = SoftDisc(width, height, a, b);
  } else if (kind == "sprite-binary") {
    picture = HardDiamond(width, height, a, b);
  } else if (kind == "gradient") {
    picture = Gradient(width, height, a, b, vertical);
  } else if (kind == "checker") {
    picture = Checker(width, height, a, b, static_cast<int>(cell));
  } else if (kind == "solid") {
    picture = Solid(width, height, a);
  } else {
    return Fail("unknown kind '" + kind + "'\n" + kUsage);
  }
  if (!WritePicture(out, picture)) return Fail("cannot write '" + out + "'");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ToolArgs args;
  // The list names the options that take no value.
  if (!args.Parse(argc, argv, {"help", "vertical"})) return Fail(args.error() + "\n" + kUsage);
  if (args.Has("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.positional().empty()) return Fail(std::string("no kind given\n") + kUsage);
  const std::string kind = args.positional().front();
  // The first positional chooses the mode. Every kind other than frames or kan goes to
  // MakePicture, which rejects unknown ones.
  if (kind == "frames") return MakeFrames(args);
  if (kind == "kan") return MakeKan(args);
  return MakePicture(kind, args);
}
