// The display and the main window, the frame buffer and its presentation.
#pragma once

#include "kebzo/bitmap.h"
#include "platform/window.h"

namespace kbz {

// Installs the blitters, checks the display, opens the window and the display, makes the frame buffer.
bool InitVideo();
// The service: tears the window and display down and builds them again from the live settings.
bool ReInitVideo();
// Restores the display mode, releases the display, destroys the window.
void ShutdownVideo();
// Converts the frame buffer into the back buffer and shows it.
void PresentFrame();
// Recomputes the presentation rectangle from the window (or the screen in full screen).
void UpdatePresentRect();
// The prepare hook: decoded R, G, B, A bytes into the engine's 0xAARRGGBB pixels; sets alphaIsBinary.
bool PrepareBitmap(Bitmap* bitmap);

platform::WindowHandle MainWindow();
const platform::ScreenRect& PresentRect();
// The part of the presentation rectangle the frame covers, by the "scale" setting (the whole rectangle
// when stretched, and in full screen at the frame's own mode).
platform::ScreenRect PictureRect();
// Full screen that keeps the desktop's mode ("fullscreen_desktop 1" with the settings' windowed 0).
bool DesktopFullScreen();
Bitmap* FrameBuffer();

}  // namespace kbz
