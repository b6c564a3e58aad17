// Scratch folder, quiet output, checks and the fake image decoder of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kbz::fuzz {

namespace {

// The rule that FakeDecoder installs. FakeLoad refuses every load while no rule is set.
PictureRule g_rule = nullptr;
// Counts the loads that are still live. Each successful FakeLoad adds one and each FakeRelease of
// non-null pixels takes one away. Targets read the count through FakeDecoderOutstanding.
int64_t g_outstanding = 0;

bool FakeLoad(DecodedImage* image, const char* path) {
  if (image == nullptr || path == nullptr || g_rule == nullptr) return false;
  const FakePicture picture = g_rule(path);
  if (!picture.ok || picture.width <= 0 || picture.height <= 0) return false;
  // Four bytes per pixel whatever hasAlpha says; for example, 3 x 2 gives 24 bytes.
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (pixels == nullptr) return false;
  if (picture.pattern.empty()) {
    std::memset(pixels, 0xFF, bytes);
  } else {
    // The pattern once, then the filled part doubled until the block is full.
    size_t filled = picture.pattern.size() < bytes ? picture.pattern.size() : bytes;
    std::memcpy(pixels, picture.pattern.data(), filled);
    while (filled < bytes) {
      const size_t n = filled < bytes - filled ? filled : bytes - filled;
      std::memcpy(pixels + filled, pixels, n);
      filled += n;
    }
  }
  // Clears the whole record first, so fields not set below read as zero.
  std::memset(image, 0, sizeof *image);
  image->bitsPerPixel = picture.hasAlpha ? 32 : 24;
  image->width = picture.width;
  image->height = picture.height;
  image->flags = picture.hasAlpha ? DECODED_HAS_ALPHA : 0;
  image->pixels = pixels;
  ++g_outstanding;
  return true;
}

void FakeRelease(DecodedImage* image) {
  // A second release of the same image finds pixels null and leaves the count unchanged.
  if (image == nullptr || image->pixels == nullptr) return;
  std::free(image->pixels);
  image->pixels = nullptr;
  --g_outstanding;
}

// Fields in order: an empty first entry, then release, then load; each load hands back memory that
// FakeRelease frees.
ImageDecoder g_fake = {nullptr, FakeRelease, FakeLoad};

}  // namespace

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

void EnterScratchFolder() {
  // Only the first call makes a folder and changes directory; later calls keep that folder.
  static bool entered = false;
  if (entered) return;
  entered = true;
  char folder[512];
#if defined(_WIN32)
  // The replay tests' Windows build: a folder of its own in the temporary folder.
  const char* base = std::getenv("TEMP") != nullptr ? std::getenv("TEMP") : ".";
  bool made = false;
  // Tries up to 1000 names built from the process id and the attempt number, and keeps the first
  // one _mkdir creates.
  for (unsigned attempt = 0; attempt < 1000 && !made; ++attempt) {
    std::snprintf(folder, sizeof folder, "%s/kbz-fuzz-%lu-%u", base, static_cast<unsigned long>(_getpid()), attempt);
    made = _mkdir(folder) == 0;
  }
  if (!made || chdir(folder) != 0) Fail(__FILE__, __LINE__, "cannot make a scratch folder");
#else
  struct stat st {};
  // Uses /dev/shm only when it is a directory writable by this process, then TMPDIR, then /tmp;
  // mkdtemp replaces the six X's with a unique suffix.
  const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
                         ? "/dev/shm"
                         : (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
  std::snprintf(folder, sizeof folder, "%s/kbz-fuzz-XXXXXX", base);
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) Fail(__FILE__, __LINE__, "cannot make a scratch folder");
#endif
  // The folder is emptied and removed at exit; the inputs in it are rewritten on every run.
  static std::string path = folder;
  std::atexit([] {
    const char* names[] = {"kebzo.ini", "input.txt", "font.kft",  "font.txt",  "anim.kan",  "image.png", "image.bmp",
                           "image.tga", "image.gif", "image.jpg", "sound.wav", "sound.ogg", "kbz.log",   "image"};
    // Only the listed names are removed; rmdir fails if any other file is left in the folder.
    for (const char* name : names) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  });
  if (std::getenv("KEBZO_FUZZ_VERBOSE") == nullptr) {
    // Flushes first, so text already buffered reaches the real output before stdout is redirected.
    std::fflush(stdout);
#if defined(_WIN32)
    const int null = open("NUL", O_WRONLY);
#else
    const int null = open("/dev/null", O_WRONLY);
#endif
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
}

void WriteInput(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) Fail(__FILE__, __LINE__, "cannot write the input file");
  // A zero size skips fwrite, so data is never read; the file is still created, with no content.
  const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !ok) Fail(__FILE__, __LINE__, "cannot write the input file");
}

void WriteInput(const char* name, const std::string& text) {
  WriteInput(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void TouchBitmap(const Bitmap& bitmap) {
  // Negative sizes always fail. A null pixel array is accepted with any non-negative sizes, but
  // pixels require both sizes to be positive.
  FUZZ_CHECK(bitmap.width >= 0 && bitmap.height >= 0);
  if (bitmap.pixels == nullptr) return;
  FUZZ_CHECK(bitmap.width > 0 && bitmap.height > 0);
  const size_t count = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
  uint32_t sum = 0;
  // The sum is unsigned, so it wraps instead of overflowing.
  for (size_t i = 0; i < count; ++i) sum += bitmap.pixels[i];
  // Keeps the reads from being optimised away.
  volatile uint32_t sink = sum;
  (void)sink;
}

std::string Bytes::Take(size_t count) {
  // Clamps to what is left, so pos_ never passes size_ and Remaining never underflows.
  const size_t n = count < Remaining() ? count : Remaining();
  std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return out;
}

ImageDecoder* FakeDecoder(PictureRule rule) {
  g_rule = rule;
  return &g_fake;
}

int64_t FakeDecoderOutstanding() { return g_outstanding; }

}  // namespace kbz::fuzz
