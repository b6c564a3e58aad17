// Reading "kebzo.ini".
#include "host/config.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/log.h"

namespace kbz {

int32_t g_consoleEnabled = 0;
int32_t g_logToFile = 0;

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
    if (number <= INT32_MAX) number = number * 10 + (*p - '0');
  }
  if (negative) number = -number;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  *value = static_cast<int32_t>(number);
  return true;
}

void ReadConfig() {
  g_consoleEnabled = 0;
  g_logToFile = 0;
  if (FILE* file = std::fopen("kebzo.ini", "r")) {
    char line[512] = {};
    // Lines longer than 510 characters arrive in pieces, each read as a line of its own.
    while (!std::feof(file) && std::fgets(line, 511, file) != nullptr) {
      if (std::strstr(line, "enable_console") != nullptr)
        ParseConfigLine(line, "enable_console", &g_consoleEnabled);
      else if (std::strstr(line, "log_to_file") != nullptr)
        ParseConfigLine(line, "log_to_file", &g_logToFile);
    }
    std::fclose(file);
  }
  LogSetToFile(g_logToFile != 0);
}

}  // namespace kbz
