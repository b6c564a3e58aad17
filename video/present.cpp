// The frame buffer and its presentation: the back surface, the frame buffer record, the presentation
// rectangle, the per-frame conversion and copy to the screen, and the prepare hook for decoded pixels.
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "platform/display.h"
#include "render/render.h"
#include "video/pixel_convert.h"
#include "video/video.h"
#include "video/video_state.h"

namespace kbz {

using platform::Failed;
using platform::Result;

namespace {

// The frame buffer's block is refused beyond this many pixels (a 16384 x 16384 frame).
constexpr int64_t kMaxFramePixels = int64_t{16384} * 16384;

}  // namespace

std::unique_ptr<platform::Surface> CreateBackSurface(int32_t width, int32_t height) {
  std::unique_ptr<platform::Surface> surface;
  const Result r = CurrentVideo().display->CreateBackSurface(width, height, &surface);
  if (r == platform::Error::NoInterface) {
    LogPrintf("<= [FAIL] QueryInterface failed (0x%x)\n", r);
    return nullptr;
  }
  if (Failed(r) || !surface) {
    LogPrintf("<= [FAIL] CreateSurface failed (0x%x)\n", r);
    return nullptr;
  }
  return surface;
}

void CreateFrameBuffer() {
  VideoState& video = CurrentVideo();
  if (video.frameBuffer != nullptr && video.frameBuffer->pixels != nullptr) {
    std::free(video.frameBuffer->pixels);
    video.frameBuffer->pixels = nullptr;
  }
  Bitmap* fb = video.host.cacheBitmap("KBZ_FRAME_BUFFER");
  video.frameBuffer = fb;
  const ModuleSettings& s = VideoSettings();
  const int64_t pixels = int64_t{s.width} * int64_t{s.height};
  if (s.width > 0 && s.height > 0 && pixels <= kMaxFramePixels)
    fb->pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(pixels), 4));
  else
    fb->pixels = nullptr;
  // Without a block the record says 0 x 0, so that nothing draws into memory that is not there.
  fb->width = fb->pixels != nullptr ? s.width : 0;
  fb->height = fb->pixels != nullptr ? s.height : 0;
  fb->hasAlpha = 0;
  fb->alphaIsBinary = 0;
  fb->decoderOwned = 0;
  SelectFrameBufferTarget(fb);
}

void UpdatePresentRect() {
  VideoState& video = CurrentVideo();
  platform::Window& window = *video.host.window;
  if (VideoSettings().windowed != 0) {
    if (video.window != nullptr) video.presentRect = window.ClientRectOnScreen(video.window);
  } else {
    video.presentRect = {0, 0, window.ScreenWidth(), window.ScreenHeight()};
  }
}

bool DesktopFullScreen() {
  const int32_t* desktop = CurrentVideo().host.fullscreenDesktop;
  return VideoSettings().windowed == 0 && desktop != nullptr && *desktop != 0;
}

platform::ScreenRect PictureRect() {
  const ModuleSettings& s = VideoSettings();
  const VideoState& video = CurrentVideo();
  if (s.windowed == 0 && !DesktopFullScreen()) return video.presentRect;
  const ScaleMode mode = video.host.scaleMode != nullptr ? *video.host.scaleMode : ScaleMode::Stretch;
  return FitPicture(video.presentRect, s.width, s.height, mode);
}

void PresentFrame() {
  VideoState& video = CurrentVideo();
  platform::Surface* back = video.back.get();
  platform::Surface* front = video.front.get();
  if (back == nullptr || front == nullptr || video.display == nullptr) return;

  platform::SurfaceLock lock;
  if (Failed(back->Lock(&lock))) {
    LogPrintf("Lock Failed, restoring surface..\n");
    back->Restore();
    if (Failed(back->Lock(&lock))) return;
    LogPrintf("Restore & Lock ok.\n");
  }

  // The conversion follows the surface's own depth (the one CreateDisplay wrote into the settings), and
  // copies no more rows or columns than both the frame buffer and the surface have.
  const Bitmap* fb = video.frameBuffer;
  if (fb != nullptr && fb->pixels != nullptr && lock.bits != nullptr) {
    const int32_t width = fb->width < back->width() ? fb->width : back->width();
    const int32_t height = fb->height < back->height() ? fb->height : back->height();
    const int32_t depth = back->depth();
    if (width == fb->width) {
      ConvertFrame(depth, fb->pixels, width, height, lock.bits, lock.pitch);
    } else {
      for (int32_t y = 0; y < height; ++y)
        ConvertFrame(depth, fb->pixels + static_cast<size_t>(y) * static_cast<size_t>(fb->width), width, 1,
                     lock.bits + static_cast<ptrdiff_t>(y) * lock.pitch, lock.pitch);
    }
  }
  back->Unlock();

  // A window, or full screen on the desktop, gets the picture scaled into its rectangle; full screen at the
  // frame's own mode gets it unscaled at the corner.
  const bool scaled = VideoSettings().windowed != 0 || DesktopFullScreen();
  const platform::ScreenRect picture = PictureRect();
  platform::Display& display = *video.display;
  Result r = scaled ? display.Blt(*front, picture, *back) : display.BltFast(*front, 0, 0, *back);
  if (Failed(r)) {
    LogPrintf("Blit failed: 0x%x\n", r);
    if (r == platform::DisplayError::SurfaceLost) {
      LogPrintf("bb -> fb blit: 0x%x\n", r);
      front->Restore();
      // One retry of the same whole-surface copy; its result is not examined.
      if (scaled)
        display.Blt(*front, picture, *back);
      else
        display.BltFast(*front, 0, 0, *back);
    }
  }
}

bool PrepareBitmap(Bitmap* bitmap) {
  if (bitmap == nullptr) return true;
  if (bitmap->pixels == nullptr) {
    LogPrintf("(no pixels for surface) ");
    bitmap->reserved = 0;
    return true;
  }
  const size_t width = bitmap->width > 0 ? static_cast<size_t>(bitmap->width) : 0;
  const size_t height = bitmap->height > 0 ? static_cast<size_t>(bitmap->height) : 0;
  bitmap->alphaIsBinary = SwapRedBlue(bitmap->pixels, width * height) ? 1 : 0;
  bitmap->reserved = 0;
  return true;
}

}  // namespace kbz
