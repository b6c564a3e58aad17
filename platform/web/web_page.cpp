// The web backend's calls into the page (JavaScript): the canvas, the page's state object window.kebzo.
#include <emscripten/emscripten.h>

#include <vector>

#include "platform/web/web_backend.h"

// clang-format off
EM_JS(void, kbz_web_show_rgba, (int width, int height, const uint8_t* rgba), {
  const canvas = document.getElementById("kebzo-canvas");
  if (!canvas) return;
  if (canvas.width !== width || canvas.height !== height) {
    // Assigning width or height resets the canvas and its 2D context, so the size is set only when
    // the picture's size differs from the canvas's.
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext("2d");
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
});

// Creates window.kebzo if the page has not, and does nothing where there is no window object.
EM_JS(void, kbz_web_set_state, (const char* state), {
  if (typeof window === "undefined") return;
  window.kebzo = window.kebzo || {};
  window.kebzo.state = UTF8ToString(state);
});
// Each tick calls into the program through the exported kbz_web_frame and asks for another
// animation frame only while that returns nonzero; the first call comes on the next frame, after
// this has returned.
EM_JS(void, kbz_web_run_frames, (void* frames), {
  const tick = () => {
    let more = 0;
    try {
      more = Module._kbz_web_frame(frames);
    } catch (e) {
      // exit() after the last pass unwinds as ExitStatus: the run is over, not broken.
      if (e instanceof ExitStatus || e === "unwind") return;
      // Any other error leaves the animation-frame callback, where the page's error handler sees
      // it, and no further frame is asked for.
      throw e;
    }
    if (more) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});

EM_JS(void, kbz_web_passes_ended, (), { Module.kebzoPassesEnded = true; });
// clang-format on

namespace {

// The callback each tick runs; RunFrames sets it, so a later RunFrames replaces it for any loop
// still ticking.
bool (*g_frame)(kbz::platform::web_page::Frames*) = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int kbz_web_frame(void* frames) {
  return g_frame(static_cast<kbz::platform::web_page::Frames*>(frames)) ? 1 : 0;
}

namespace kbz::platform::web_page {

void RunFrames(bool (*frame)(Frames*), Frames* frames) {
  g_frame = frame;
  kbz_web_run_frames(frames);
}

void ShowRgb(int32_t width, int32_t height, const uint8_t* rgb) {
  // Kept between calls so pictures of the same size need no new allocation. Example: a 2 by 1
  // picture is 6 bytes in and 8 out, alpha 255.
  static std::vector<uint8_t> rgba;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  kbz_web_show_rgba(width, height, rgba.data());
}

void SetState(const char* state) { kbz_web_set_state(state); }

void PassesEnded() { kbz_web_passes_ended(); }

}  // namespace kbz::platform::web_page
