// The application's window icon.
#pragma once

#include "platform/window.h"

namespace kbz {

// The 32 x 32 icon that the window procedure sets as the main window's big and small icon when it is created.
const platform::IconImage* AppIcon();

}  // namespace kbz
