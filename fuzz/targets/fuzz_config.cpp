// Fuzz target: "kebzo.ini" as ReadConfig reads it, and each of its lines through the key parsers.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/config.h"
#include "host/host_context.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kbz::fuzz::EnterScratchFolder();
  static kbz::HostContext context;  // ReadConfig fills the current context's configuration
  kbz::SetCurrentHost(&context);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kbz::fuzz::WriteInput("kebzo.ini", data, size);
  kbz::ReadConfig();

  // The same text split at line ends, each line parsed for every key; a line that does not parse leaves the
  // value as it was.
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    for (const char* key : {"enable_console", "log_to_file", "fullscreen_desktop"}) {
      int32_t value = 12345;
      const bool parsed = kbz::ParseConfigLine(line.c_str(), key, &value);
      FUZZ_CHECK(parsed || value == 12345);
      // A parsed line starts with its key.
      FUZZ_CHECK(!parsed || std::strncmp(line.c_str(), key, std::strlen(key)) == 0);
    }
    kbz::ScaleMode mode = kbz::ScaleMode::Integer;
    const bool scaled = kbz::ParseScaleLine(line.c_str(), &mode);
    FUZZ_CHECK(scaled || mode == kbz::ScaleMode::Integer);
    FUZZ_CHECK(!scaled || std::strncmp(line.c_str(), "scale", 5) == 0);
    start = end + 1;
  }
  return 0;
}
