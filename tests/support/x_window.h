// A real X server for window tests: Xvfb, a window manager, kavrin in its
// window driven by xdotool, and screenshots of the screen read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/test_support.h"

bool onPath(const char* tool);
// The first of the tools that is not installed, in `missing`.
bool toolMissing(std::initializer_list<const char*> tools, std::string& missing);
// The tools every window test needs: the server, xdotool, screenshots and the
// window's place on the screen.
bool windowToolsMissing(std::string& missing);
// Those and a window manager.
bool desktopToolsMissing(std::string& missing);
// The command's standard output, trailing blanks and line ends removed.
std::string capture(const std::string& command);

// An Xvfb server of that screen size on a free display, stopped with the object.
struct XServer {
  pid_t pid = -1;
  std::string display;
  explicit XServer(const std::string& screenSize = "1024x768");
  ~XServer();
};

// A program started on the server's display, and stopping one (waited for).
pid_t startOnDisplay(const XServer& server, const std::vector<std::string>& command);
void stopProcess(pid_t& pid, int signal);

// openbox managing the server's windows (focus moves as a user's clicks move
// it), stopped with the object; `running` once it manages the screen.
struct WindowManager {
  pid_t pid = -1;
  bool running = false;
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

// kavrin in its window on the server, found by its title once it is shown,
// with the window's place on the screen.
struct WindowedProgram {
  const XServer& server;
  pid_t pid = -1;
  std::string x;  // xdotool on that display
  std::string window;
  int left = 0, top = 0, width = 0, height = 0;
  WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args,
                  const LocaleVariables& locale = kPinnedLocale);
  ~WindowedProgram();
  void readGeometry();
  Screenshot waitFor(const TempDir& dir, const std::function<bool(const Screenshot&)>& done);
  Screenshot waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour);
  std::uint32_t at(const Screenshot& shot, int px, int py) const;
  Pixels picture(const Screenshot& shot, int insetX = 0, int insetY = 0) const;
  int waitForPicture(const TempDir& dir, const Pixels& expected, int insetX = 0, int insetY = 0);
  bool active();
  void clickAt(int px, int py);
  void run(const std::string& commands);
  void moveTo(int px, int py);
  int escape();
};
