// What video uses of the host and of the platform, handed to it once at start-up (LinkVideo, video/video_state.h): the
// window system and the display device, the live settings, the main window's title and message procedure, the
// full-screen and scaling switches of the configuration, what a rebuild of the window tells the host, and the bitmap
// cache that keeps the frame buffer's record. Video includes nothing of the host itself.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "kebzo/module.h"
#include "platform/display.h"
#include "platform/window.h"
#include "video/picture_rect.h"

namespace kbz {

struct VideoHost {
  platform::Window* window = nullptr;       // the platform's window system; set before any video call
  platform::Display* display = nullptr;     // the display device; null: none (InitVideo fails)
  ModuleSettings& (*settings)() = nullptr;  // the live settings; unset, video reads a zeroed set of its own
  const char* (*windowTitle)() = nullptr;   // the main window's title; unset, an empty one
  platform::WindowProc windowProc = nullptr;
  // ReInitVideo is about to destroy and rebuild the main window: the quit message of the destruction is
  // not the end of the program.
  void (*windowRebuilding)() = nullptr;
  void (*setKey)(int32_t index, int32_t value) = nullptr;  // ReInitVideo releases the mouse buttons through it
  Bitmap* (*cacheBitmap)(const char* name) = nullptr;      // the frame buffer's record, stable for the run
  const int32_t* fullscreenDesktop = nullptr;              // "fullscreen_desktop"; unset, 0
  const ScaleMode* scaleMode = nullptr;                    // "scale"; unset, stretch
};

}  // namespace kbz
