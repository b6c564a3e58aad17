// Tests on a real X server: an Xvfb server of their own, waiting for a file the program writes, finding a
// window and reading its pixels back, and synthetic input through xdotool. Include it last: it includes Xlib,
// whose macros (None, Status, ...) clash with names in other headers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace kbz::test {

// An Xvfb server of the given screen, on a display number it picks itself.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height, int depth) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten",  "tcp",      nullptr};
    const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    // The server writes its display number and then a line end once it accepts connections. The pipe stays
    // open while the server runs: a server whose pipe was closed before the line end stops.
    reader_ = fds[0];
    std::string text;
    pollfd p{reader_, POLLIN, 0};
    char c = 0;
    while (text.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 && read(reader_, &c, 1) == 1) text += c;
    if (text.find('\n') != std::string::npos) display_ = ":" + std::to_string(std::atoi(text.c_str()));
  }
  ~VirtualScreen() {
    if (reader_ >= 0) close(reader_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int reader_ = -1;
  std::string display_;
};

inline Window FindWindow(Display* x, Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(x, under, &name) != 0 && name != nullptr) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(x, under, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindWindow(x, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// The channel of an X pixel under a colour mask, widened to 8 bits by bit replication.
inline uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1) != 0) ++bits;
  const uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
  if (bits >= 8) return value >> (bits - 8);
  return (value << (8 - bits) | value >> (2 * bits - 8)) & 0xFF;
}

inline bool WaitForFile(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A window's client area as the X server shows it, 0xRRGGBB per pixel, and where it is on the screen.
struct WindowShot {
  std::string problem;  // empty when the window was found and read
  unsigned long id = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

inline WindowShot ReadWindow(const std::string& display, const char* title) {
  WindowShot shot;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    shot.problem = "cannot connect to " + display;
    return shot;
  }
  // An X error (a window not fully on the screen, for example) fails the read instead of ending the test.
  const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window window = FindWindow(x, DefaultRootWindow(x), title);
  XWindowAttributes attributes{};
  if (window == 0 || XGetWindowAttributes(x, window, &attributes) == 0) {
    shot.problem = std::string("no window titled ") + title;
  } else {
    shot.id = window;
    shot.width = attributes.width;
    shot.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &shot.left, &shot.top, &child);
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(shot.width), static_cast<unsigned>(shot.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
      shot.problem = "XGetImage failed";
    } else {
      for (int py = 0; py < shot.height; ++py)
        for (int px = 0; px < shot.width; ++px) {
          const unsigned long v = XGetPixel(image, px, py);
          shot.pixels.push_back(Channel(v, image->red_mask) << 16 | Channel(v, image->green_mask) << 8 |
                                Channel(v, image->blue_mask));
        }
      XDestroyImage(image);
    }
  }
  XSync(x, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x);
  return shot;
}

// Runs xdotool with the arguments (blank-separated, none quoted) on the display; its exit status.
inline int Xdotool(const std::string& display, const std::string& args) {
  const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

}  // namespace kbz::test
