// A real X server for window tests: Xvfb, a window manager, kavrin in its
// window driven by xdotool, and screenshots of the screen read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

bool onPath(const char* tool);
// The command's standard output, trailing blanks and line ends removed.
std::string capture(const std::string& command);

// An Xvfb server on a free display, stopped with the object.
struct XServer {
  pid_t pid = -1;
  std::string display;
  XServer();
  ~XServer();
};

// openbox managing the server's windows (focus moves as a user's clicks move
// it), stopped with the object.
struct WindowManager {
  pid_t pid = -1;
  explicit WindowManager(const XServer& server);
  ~WindowManager();
};

// Another program's window on the server (xmessage, which takes the focus),
// stopped with the object.
struct OtherWindow {
  pid_t pid = -1;
  std::string window;
  explicit OtherWindow(const XServer& server);
  ~OtherWindow();
};

// The root window's pixels from xwd.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
Screenshot takeScreenshot(const std::string& display, const TempDir& dir);
// The first of the tools a window test needs that is missing, in `missing`.
bool windowToolsMissing(std::string& missing);

// kavrin in its window on the server, found by its title, with the window's
// place on the screen.
struct WindowedProgram {
  const XServer& server;
  pid_t pid = -1;
  std::string x;  // xdotool on that display
  std::string window;
  int left = 0, top = 0, width = 0, height = 0;
  WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args);
  ~WindowedProgram();
  void readGeometry();
  Screenshot waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour);
  void run(const std::string& commands);
  void moveTo(int px, int py);
  int escape();
};
