// The SDL2 display: the real display's mode list and desktop depth, full screen at exactly the wanted mode,
// back surfaces in system memory in the display's depth, presented through a streaming texture of the
// matching format (32: XRGB8888, 24: bytes B, G, R, 16: RGB565), stretched to the client area with
// nearest-neighbour sampling when windowed.
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/capture.h"
#include "platform/common/memory_display.h"
#include "platform/common/memory_surface.h"
#include "platform/sdl/display_geometry.h"
#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

namespace {

Uint32 TextureFormat(int32_t depth) {
  switch (depth) {
    case 32:
      return SDL_PIXELFORMAT_RGB888;
    case 24:
      return SDL_PIXELFORMAT_BGR24;
    case 16:
      return SDL_PIXELFORMAT_RGB565;
    default:
      return SDL_PIXELFORMAT_UNKNOWN;
  }
}

class SdlDisplay;

// Back rows are padded to whole 32-bit words.
constexpr RowLayout kBackRows{4, 0, 0};

// A surface in memory with the texture it is shown through.
class SdlSurface : public MemorySurface {
 public:
  SdlSurface(SdlDisplay& owner, Role role, int32_t width, int32_t height, int32_t depth)
      : MemorySurface(role, width, height, depth, kBackRows), owner_(owner) {}
  ~SdlSurface() override;

  Result Restore() override;

  // The texture this surface is shown through, made for the display's current renderer.
  SDL_Texture* texture = nullptr;
  uint32_t textureGeneration = 0;

 private:
  SdlDisplay& owner_;
};

class SdlDisplay : public MemoryDisplay {
 public:
  explicit SdlDisplay(SdlContext& context) : MemoryDisplay(context.options), context_(context) {}
  ~SdlDisplay() override { DropRenderer(); }

  Result CheckAvailable() override {
    reason_.clear();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetNumVideoDisplays() < 1) {
      reason_ = "no display: SDL's video driver offers none; run with --headless to play without a display";
      return DisplayError::Generic;
    }
    // SDL falls back to its offscreen or dummy driver when no real display can be opened: windows then show
    // nowhere. They count as a display only when the user chose them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && IsStandInDriver(driver) && !ChosenByName(driver)) {
      reason_ = std::string("no display: SDL fell back to its '") + driver + "' video driver (" + DisplayVariables() +
                "); run with --headless to play without a display, or set SDL_VIDEODRIVER=" + driver +
                " to use that driver";
      return DisplayError::Generic;
    }
    return Ok;
  }
  std::string UnavailableReason() override { return reason_; }

  int32_t DesktopDepth(WindowHandle) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) return 32;
    const int32_t depth = DepthFromBytesPerPixel(SDL_BYTESPERPIXEL(mode.format));
    return depth != 0 ? depth : 32;
  }

  Result Blt(Surface& front, const ScreenRect& dest, Surface& source) override {
    const ScreenRect client = context_.window.ClientRectOnScreen(window());
    const SDL_Rect target{dest.left - client.left, dest.top - client.top, dest.right - dest.left,
                          dest.bottom - dest.top};
    return Show(front, source, target);
  }

  Result BltFast(Surface& front, int32_t x, int32_t y, Surface& source) override {
    return Show(front, source, SDL_Rect{x, y, source.width(), source.height()});
  }

  // The renderer waits in SDL_RenderPresent when asked to (and when its driver can: a software renderer
  // cannot, and says so).
  bool SetVsync(bool on) override {
    vsync_ = on;
    if (renderer_ == nullptr) return !on;
    return SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0 || !on;
  }
  int32_t RefreshRate() override {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(DisplayIndex(), &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
  }

  // Drops the renderer and with it every texture; surfaces make new ones on their next copy.
  void DropRenderer() {
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    ++generation_;
  }
  bool MakeRenderer() {
    if (renderer_ != nullptr) return true;
    renderer_ = SDL_CreateRenderer(sdlWindow(), -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(sdlWindow(), -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ != nullptr && vsync_) SDL_RenderSetVSync(renderer_, 1);
    return renderer_ != nullptr;
  }
  void ForgetTexture(SdlSurface& surface) {
    if (surface.texture != nullptr && surface.textureGeneration == generation_ && renderer_ != nullptr)
      SDL_DestroyTexture(surface.texture);
    surface.texture = nullptr;
  }

 private:
  // The window of the cooperative level.
  SDL_Window* sdlWindow() const { return static_cast<SDL_Window*>(window()); }
  int DisplayIndex() const {
    SDL_Window* w = sdlWindow() != nullptr ? sdlWindow() : context_.window.sdlWindow();
    const int index = w != nullptr ? SDL_GetWindowDisplayIndex(w) : 0;
    return index < 0 ? 0 : index;
  }

  void CloseDevice() override { DropRenderer(); }

  Result VisitModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    const int index = DisplayIndex();
    const int count = SDL_GetNumDisplayModes(index);
    if (count < 0) return DisplayError::Generic;
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(index, i, &mode) != 0) continue;
      const int32_t depth = DepthFromBytesPerPixel(SDL_BYTESPERPIXEL(mode.format));
      if (depth == 0) continue;
      if (!visit(DisplayModeInfo{mode.w, mode.h, depth, mode.refresh_rate})) break;
    }
    return Ok;
  }

  // Only the backend's own window.
  bool TakesWindow(WindowHandle window) override { return window == context_.window.sdlWindow(); }

  // Full screen at exactly the mode: the window takes its size and goes full screen.
  Result SwitchMode(int32_t width, int32_t height, int32_t depth) override {
    SDL_Window* window = sdlWindow();
    const int index = DisplayIndex();
    const int count = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(index, i, &mode) != 0) continue;
      if (mode.w != width || mode.h != height || DepthFromBytesPerPixel(SDL_BYTESPERPIXEL(mode.format)) != depth)
        continue;
      SDL_SetWindowSize(window, width, height);
      if (SDL_SetWindowDisplayMode(window, &mode) != 0 || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
        return DisplayError::UnsupportedMode;
      return Ok;
    }
    return DisplayError::InvalidMode;
  }
  void SwitchBack() override {
    if (sdlWindow() != nullptr) SDL_SetWindowFullscreen(sdlWindow(), 0);
  }

  Result MakePrimary(std::unique_ptr<Surface>* surface) override {
    if (!MakeRenderer()) return DisplayError::Generic;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    *surface = std::make_unique<SdlSurface>(*this, SdlSurface::Role::Primary, w, h, CurrentDepth());
    return Ok;
  }
  std::unique_ptr<Surface> MakeBack(int32_t width, int32_t height, int32_t depth) override {
    return std::make_unique<SdlSurface>(*this, SdlSurface::Role::Back, width, height, depth);
  }

  Result Show(Surface& front, Surface& source, const SDL_Rect& target) {
    auto* f = dynamic_cast<SdlSurface*>(&front);
    auto* s = dynamic_cast<SdlSurface*>(&source);
    if (f == nullptr || s == nullptr || f->role() != SdlSurface::Role::Primary || s->role() != SdlSurface::Role::Back)
      return DisplayError::InvalidParams;
    if (s->locked()) return DisplayError::SurfaceBusy;
    if (target.w <= 0 || target.h <= 0) return DisplayError::InvalidParams;
    // A renderer that was dropped (or never made) counts as a lost screen until the front is restored.
    if (renderer_ == nullptr) return DisplayError::SurfaceLost;
    if (s->texture == nullptr || s->textureGeneration != generation_) {
      s->texture =
          SDL_CreateTexture(renderer_, TextureFormat(s->depth()), SDL_TEXTUREACCESS_STREAMING, s->width(), s->height());
      s->textureGeneration = generation_;
      if (s->texture == nullptr) return DisplayError::Generic;
      SDL_SetTextureBlendMode(s->texture, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(s->texture, SDL_ScaleModeNearest);
    }
    if (SDL_UpdateTexture(s->texture, nullptr, s->bits(), s->pitch()) != 0) return DisplayError::Generic;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (SDL_RenderCopy(renderer_, s->texture, nullptr, &target) != 0) {
      // The device was reset under us: the texture is gone until the front is restored.
      DropRenderer();
      return DisplayError::SurfaceLost;
    }
    SDL_RenderPresent(renderer_);
    if (keepsScreenshot())
      shown_.CaptureStretched(s->bits(), s->pitch(), s->width(), s->height(), s->depth(), target.w, target.h);
    return Ok;
  }

  static bool IsStandInDriver(const char* driver) {
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
  }
  // Whether SDL_VIDEODRIVER (a name or a comma-separated list of names) names the driver.
  static bool ChosenByName(const char* driver) {
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen == nullptr) return false;
    const std::string list = chosen;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
      start = end + 1;
    }
    return false;
  }
  static std::string DisplayVariables() {
    std::string text;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = SDL_getenv(name);
      if (!text.empty()) text += ", ";
      text += name;
      text += value != nullptr && *value != '\0' ? std::string("='") + value + "'" : std::string(" is not set");
    }
    return text;
  }

  SdlContext& context_;
  std::string reason_;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;  // SetVsync: renderers made later wait for the vertical blank too
  uint32_t generation_ = 1;
};

SdlSurface::~SdlSurface() { owner_.ForgetTexture(*this); }

Result SdlSurface::Restore() {
  if (role() == Role::Primary) return owner_.MakeRenderer() ? Ok : DisplayError::Generic;
  return Ok;
}

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay(SdlContext& context) { return std::make_unique<SdlDisplay>(context); }

}  // namespace kbz::platform
