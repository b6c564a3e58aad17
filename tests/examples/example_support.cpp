// Helpers for the example tests: WAV captures, input scripts, shell commands.
#include "example_support.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/run_host.h"

namespace kbz::test {

namespace {

// Assembles four bytes starting at at, least significant first, so the bytes 0x10 0x27 0 0 give
// 10000; the caller keeps at+3 inside the string.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

bool ReadWav(const std::string& path, WavCapture* capture) {
  const std::string bytes = ReadFile(path);
  // A RIFF file opens with "RIFF", a 4-byte length, then "WAVE", so the chunks begin at offset 12.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string tag = bytes.substr(at, 4);
    const uint32_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    // Written as a subtraction so that a huge declared size cannot wrap around; body is at most
    // bytes.size() because the loop keeps at+8 within the string.
    if (size > bytes.size() - body) return false;
    if (tag == "fmt " && size >= 16) {
      // Only format code 1 (PCM) with 16 bits per sample (offset 14) is accepted; the other fields
      // of the fmt chunk go unread.
      if (Le16(bytes, body) != 1 || Le16(bytes, body + 14) != 16) return false;
      capture->channels = Le16(bytes, body + 2);
      capture->rate = static_cast<int32_t>(Le32(bytes, body + 4));
      // A data chunk counts only after a fmt chunk with at least one channel; a data chunk that
      // comes earlier is skipped.
      haveFormat = capture->channels > 0;
    } else if (tag == "data" && haveFormat) {
      // Two bytes per sample, so an odd trailing byte is dropped: a 7-byte chunk gives 3 samples.
      capture->samples.resize(size / 2);
      std::memcpy(capture->samples.data(), bytes.data() + body, capture->samples.size() * 2);
      return true;
    }
    // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next tag at 12+8+5+1 =
    // 26.
    at = body + size + (size & 1);
  }
  return false;
}

int32_t WavCapture::Peak(int64_t first, int64_t last) const {
  // With 10 frames, (-3, 100) scans frames 0 to 9, and (8, 2) scans none because last is raised to
  // first.
  first = std::clamp<int64_t>(first, 0, Frames());
  last = std::clamp<int64_t>(last, first, Frames());
  int32_t peak = 0;
  // Samples are interleaved, so frame f occupies samples f*channels up to f*channels+channels-1.
  for (int64_t i = first * channels; i < last * channels; ++i)
    peak = std::max(peak, std::abs(static_cast<int32_t>(samples[static_cast<size_t>(i)])));
  return peak;
}

double WavCapture::Rms(int64_t first, int64_t last) const {
  first = std::clamp<int64_t>(first, 0, Frames());
  last = std::clamp<int64_t>(last, first, Frames());
  // An empty range returns 0 instead of dividing by zero.
  if (last == first) return 0.0;
  double sum = 0.0;
  for (int64_t i = first * channels; i < last * channels; ++i) {
    const double v = samples[static_cast<size_t>(i)];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>((last - first) * channels));
}

void InputScript::Add(const std::string& event) { text_ += std::to_string(pass_) + " " + event + "\n"; }

// After Key at pass 5 the script holds the down at 5 and the up at 6, and the next event lands at
// 7.
void InputScript::Key(int vk) {
  Add("key down " + std::to_string(vk));
  ++pass_;
  Add("key up " + std::to_string(vk));
  ++pass_;
}

// From pass 0, Line("ab") writes char 97 at 0, char 98 at 1, and Enter (13) down at 2 and up at 3,
// leaving pass_ at 4; unsigned char keeps bytes above 127 positive.
void InputScript::Line(const std::string& text) {
  for (unsigned char c : text) {
    Add("char " + std::to_string(c));
    ++pass_;
  }
  Key(13);
}

std::string Quote(const std::string& word) {
  std::string out = "'";
  // Shell single quoting: each quote closes the string, adds an escaped quote and reopens, so it's
  // becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

#if !defined(_WIN32)
CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  // The redirection sends standard error into the same pipe as standard output.
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  // If the pipe cannot be opened, the result keeps exit code -1 and empty output.
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  // A command ended by a signal rather than by exiting reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

#endif

}  // namespace kbz::test
