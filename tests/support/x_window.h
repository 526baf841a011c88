// A real X server for window tests: Xvfb, a window manager, kavrin in its
// window driven by xdotool, and screenshots of the screen read back.
#pragma once

#include <sys/types.h>

#include <chrono>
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

// How long one X client may run, and how long a test waits for a window to
// appear or for the screen to show something (a sanitizer build on a loaded
// machine starts and draws slowly).
constexpr std::chrono::seconds kXClientLimit{10};
constexpr std::chrono::seconds kWindowWait{20};
constexpr std::chrono::seconds kPictureWait{10};

// An X client's run: its standard output without trailing blanks and line
// ends, or why there is none.
struct XReply {
  bool ok = false;
  std::string out;
  std::string problem;
};
// Runs an X client (xdotool, xwininfo, xprop, xwd) on the display, each try
// for at most kXClientLimit. Xlib ends a client with BadWindow when a window it
// asks about has just vanished (a search looks at every window, while a drag
// or a starting program shows and hides windows of its own): such a run is
// tried again, three times in all.
XReply xClient(const std::string& display, const std::vector<std::string>& command);
// The first visible window that `xdotool search --onlyvisible MATCH...` finds,
// waited for up to kWindowWait; "" when none appeared, which is said on
// standard error with what was waited for.
std::string waitForWindow(const std::string& display, const std::vector<std::string>& match, const std::string& what);

// An Xvfb server of that screen size on a free display, stopped with the object.
struct XServer {
  pid_t pid = -1;
  std::string display;
  explicit XServer(const std::string& screenSize = "1024x768");
  ~XServer();
};

// A program started on the server's display (stopped with stopProcess).
pid_t startOnDisplay(const XServer& server, const std::vector<std::string>& command);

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
// with the window's place on the screen. program is the command that starts
// it, the arguments following (empty: the Linux kavrin of this build; for
// kavrin.exe under Wine: wine and the exe).
struct WindowedProgram {
  const XServer& server;
  pid_t pid = -1;
  std::string window;
  int left = 0, top = 0, width = 0, height = 0;
  WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args,
                  const LocaleVariables& locale = kPinnedLocale, const std::vector<std::string>& program = {});
  ~WindowedProgram();
  bool readGeometry();
  // Screenshots until one satisfies done, for at most kPictureWait; the last
  // one. Giving up is said on standard error with `what` was waited for.
  Screenshot waitFor(const TempDir& dir, const std::string& what, const std::function<bool(const Screenshot&)>& done);
  Screenshot waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour);
  std::uint32_t at(const Screenshot& shot, int px, int py) const;
  Pixels picture(const Screenshot& shot, int insetX = 0, int insetY = 0) const;
  int waitForPicture(const TempDir& dir, const Pixels& expected, int insetX = 0, int insetY = 0);
  bool active();
  void clickAt(int px, int py);
  // Runs xdotool on the display with these words (split at blanks); its
  // output. A failure is said on standard error.
  std::string xdotool(const std::string& commands);
  void moveTo(int px, int py);
  int escape();
  // Replay steps made by hand in the window: clicks are clicks, taps are key
  // presses, frames a moment's wait; other commands are left out.
  void runSteps(const std::string& steps);
};

// One pixel of a window read straight from the server: far quicker than a
// screenshot, for tests that look many times a second.
struct PixelProbe {
  PixelProbe(const XServer& server, const std::string& window);
  ~PixelProbe();
  PixelProbe(const PixelProbe&) = delete;
  PixelProbe& operator=(const PixelProbe&) = delete;
  // The pixel at the window's (x, y) as 0xRRGGBB; false when it cannot be read.
  bool read(int x, int y, std::uint32_t& rgb) const;
  void* connection = nullptr;  // the Display, which only x_window.cpp knows as such
  unsigned long window = 0;
};
