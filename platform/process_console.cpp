// UseStartingConsole where a program always has the standard streams it was started with: nothing to do.
#include "platform/process_console.h"

namespace kbz::platform {

void UseStartingConsole() {}

}  // namespace kbz::platform
