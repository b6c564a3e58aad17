// The configuration file "kebzo.ini": the developer switches enable_console and log_to_file.
#pragma once

#include <cstdint>

namespace kbz {

extern int32_t g_consoleEnabled;  // the developer console may be opened
extern int32_t g_logToFile;       // completed log lines go to "kbz.log"

// Reads "kebzo.ini" from the working directory; both switches 0 when it is missing. Also tells the log
// whether to write its file.
void ReadConfig();

// Parses one line of the file as "<key> <integer>" with the key at the very start; false (value untouched)
// when the line does not have that form.
bool ParseConfigLine(const char* line, const char* key, int32_t* value);

}  // namespace kbz
