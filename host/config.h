// The configuration file "kebzo.ini": the developer switches enable_console and log_to_file, how full
// screen and the picture's scaling behave (fullscreen_desktop, scale), and record_input.
#pragma once

#include <cstdint>

#include "video/picture_rect.h"

namespace kbz {

// The switches of the file, kept in the host context.
struct HostConfig {
  int32_t consoleEnabled = 0;                // the developer console may be opened
  int32_t logToFile = 0;                     // completed log lines go to "kbz.log"
  int32_t fullscreenDesktop = 0;             // full screen keeps the desktop's mode and covers it with the picture
  ScaleMode scaleMode = ScaleMode::Stretch;  // how the frame fills a client area of another size
  int32_t recordInput = 1;                   // the run keeps its own input recording (kbz-input.txt)
};

// Reads "kebzo.ini" from the working directory into the current host context's configuration; both
// switches 0 when it is missing. Also tells the log whether to write its file.
void ReadConfig();

// Parses one line of the file as "<key> <integer>" with the key at the very start; false (value untouched)
// when the line does not have that form.
bool ParseConfigLine(const char* line, const char* key, int32_t* value);

// Parses one line as "scale stretch|aspect|integer" with the key at the very start; false (mode untouched)
// for any other line.
bool ParseScaleLine(const char* line, ScaleMode* mode);

}  // namespace kbz
