// Reading "kebzo.ini".
#include "host/config.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "host/host_context.h"

namespace kbz {

// Matches the key as a prefix of the line, skips any whitespace after it, then takes an optional
// sign and the digits, ignoring whatever follows them. "log_to_file 1" gives 1, and "log_to_file1"
// gives 1 as well. "enable_consoleX 1" fails because 'X' is neither whitespace nor a digit.
bool ParseConfigLine(const char* line, const char* key, int32_t* value) {
  const size_t keyLength = std::strlen(key);
  if (std::strncmp(line, key, keyLength) != 0) return false;
  const char* p = line + keyLength;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  // Digits beyond the int32 range saturate instead of overflowing.
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    // Growth stops once the value passes INT32_MAX, so long long never overflows. "-2147483648"
    // builds 2147483648, which negates to exactly INT32_MIN, while "99999999999" clamps to
    // INT32_MAX.
    if (number <= INT32_MAX) number = number * 10 + (*p - '0');
  }
  if (negative) number = -number;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  *value = static_cast<int32_t>(number);
  return true;
}

// "scale" with no word, "scalex aspect" or an unknown word all fail. A known word may be followed
// by a space and further text: "scale aspect junk" still yields Aspect.
bool ParseScaleLine(const char* line, ScaleMode* mode) {
  static const char kKey[] = "scale";
  if (std::strncmp(line, kKey, sizeof kKey - 1) != 0) return false;
  const char* p = line + sizeof kKey - 1;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  struct Name {
    const char* word;
    ScaleMode mode;
  };
  static const Name kNames[] = {
      {"stretch", ScaleMode::Stretch}, {"aspect", ScaleMode::Aspect}, {"integer", ScaleMode::Integer}};
  for (const Name& n : kNames) {
    const size_t length = std::strlen(n.word);
    if (std::strncmp(p, n.word, length) != 0) continue;
    // The word must end there: "aspects" is not a mode.
    if (p[length] != '\0' && !std::isspace(static_cast<unsigned char>(p[length]))) return false;
    *mode = n.mode;
    return true;
  }
  return false;
}

void ReadConfig() {
  HostConfig& config = CurrentHost().config;
  // Starts again from the struct's defaults, so a missing file or a missing key leaves that
  // default, not the value from an earlier read.
  config = HostConfig{};
  if (FILE* file = std::fopen("kebzo.ini", "r")) {
    // fgets is limited to 511 bytes in a 512-byte buffer, so each piece holds at most 510
    // characters and its terminator.
    char line[512] = {};
    // Lines longer than 510 characters arrive in pieces, each read as a line of its own.
    while (!std::feof(file) && std::fgets(line, 511, file) != nullptr) {
      // strstr finds the key anywhere in the line, but the parser needs it at the start. A line is
      // handed only to the first key it contains, so "scale aspect enable_console" fails as an
      // enable_console line and its scale is never read.
      if (std::strstr(line, "enable_console") != nullptr)
        ParseConfigLine(line, "enable_console", &config.consoleEnabled);
      else if (std::strstr(line, "log_to_file") != nullptr)
        ParseConfigLine(line, "log_to_file", &config.logToFile);
      else if (std::strstr(line, "fullscreen_desktop") != nullptr)
        ParseConfigLine(line, "fullscreen_desktop", &config.fullscreenDesktop);
      else if (std::strstr(line, "record_input") != nullptr)
        ParseConfigLine(line, "record_input", &config.recordInput);
      else if (std::strstr(line, "scale") != nullptr)
        ParseScaleLine(line, &config.scaleMode);
    }
    std::fclose(file);
  }
  // Runs even when the file could not be opened; the log then writes no file.
  LogSetToFile(config.logToFile != 0);
}

}  // namespace kbz
