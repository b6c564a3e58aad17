// The display state shared by the display set-up (display.cpp) and the presentation (present.cpp), and its link.
#pragma once

#include <memory>

#include "kebzo/bitmap.h"
#include "platform/display.h"
#include "platform/window.h"
#include "video/video_host.h"

namespace kbz {

struct VideoState {
  platform::Display* display = nullptr;  // the loaded display device (LoadDirectDraw .. FreeDirectDraw)
  bool deviceOpen = false;               // the device object of the current CreateDisplay
  std::unique_ptr<platform::Surface> front;
  std::unique_ptr<platform::Surface> back;
  platform::WindowHandle window = nullptr;
  platform::ScreenRect presentRect;
  Bitmap* frameBuffer = nullptr;  // a record of the bitmap cache; never moves
  bool classRegistered = false;   // the window class is registered once and never unregistered
  // The video settings of the last CreateDisplay that succeeded: what a failed ReInitVideo goes back to.
  struct Mode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    uint8_t windowed = 1;
  } lastGoodMode;
  bool hasGoodMode = false;
  VideoHost host;  // what video uses of the host (LinkVideo)
};

// The state video works on is owned by the engine and linked for the run, with what video uses of the host
// (VideoHost); every video call reaches it through this one link. Unlinking clears both.
void LinkVideo(VideoState& state, const VideoHost& host);
void UnlinkVideo();
// The linked state; only valid between LinkVideo and UnlinkVideo.
VideoState& CurrentVideo();

// The live settings, through the host's link; a zeroed set of video's own while there is none.
ModuleSettings& VideoSettings();

// The back surface of frame size in the display's depth; null (with its log line) when refused.
std::unique_ptr<platform::Surface> CreateBackSurface(int32_t width, int32_t height);
// Gets the frame buffer record from the bitmap cache, gives it a black block of the frame size and makes it
// the render target.
void CreateFrameBuffer();

}  // namespace kbz
