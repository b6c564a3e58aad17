// The web backend's parts and what they share: the page (canvas, console, the page's state object) and the
// display decorator that shows every copy to the front on the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/display.h"

namespace kbz::platform {

// The page's side, through JavaScript.
namespace web_page {
// Shows a picture of 8-bit RGB triples (rows packed) on <canvas id="kebzo-canvas">, whose backing store takes the
// picture's size.
void ShowRgb(int32_t width, int32_t height, const uint8_t* rgb);
// window.kebzo.state.
void SetState(const char* state);
// What RunFrames hands each animation frame.
struct Frames {
  virtual ~Frames() = default;
};
// Calls frame(frames) from each of the page's animation frames while it returns true. The program's exit inside
// a frame ends the loop quietly; a trap goes on to the page's error handler.
void RunFrames(bool (*frame)(Frames*), Frames* frames);
// Tells the page that the last pass has run: the program's exit that follows is the run's end.
void PassesEnded();
}  // namespace web_page

// Runs the host's passes one per animation frame of the page, then done; returns before the first pass.
void RunPassesOnAnimationFrames(const std::function<PassResult()>& pass, const std::function<void()>& done);

// A display that does what inner does and also shows, on the canvas, each picture copied to the front.
std::unique_ptr<Display> CreateCanvasDisplay(Display* inner);

}  // namespace kbz::platform
