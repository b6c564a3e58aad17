// Helpers for the example tests: reading WAV captures, writing input scripts, running build tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::test {

// A 16-bit PCM capture as the headless device writes it.
struct WavCapture {
  int32_t rate = 0;
  int32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved

  // Largest absolute sample and root mean square over frames [first, last) (clamped to the capture).
  int32_t Peak(int64_t first, int64_t last) const;
  double Rms(int64_t first, int64_t last) const;
  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// False when the file is missing or is not 16-bit PCM with a "data" chunk that fits in the file.
bool ReadWav(const std::string& path, WavCapture* capture);

// Builds an input script: events at increasing passes.
class InputScript {
 public:
  explicit InputScript(int firstPass) : pass_(firstPass) {}
  void Wait(int passes) { pass_ += passes; }
  void Key(int vk);                    // down at this pass, up at the next
  void Line(const std::string& text);  // typed characters, then Enter
  int pass() const { return pass_; }
  const std::string& text() const { return text_; }

 private:
  void Add(const std::string& event);
  int pass_;
  std::string text_;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs a shell command line (words already quoted by the caller), capturing its output.
CommandResult RunCommand(const std::string& commandLine);
std::string Quote(const std::string& word);

}  // namespace kbz::test
