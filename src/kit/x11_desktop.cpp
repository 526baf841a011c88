// The desktop of X11 and Wayland: the display variables choose the window
// system, and X11 reads the window's class to match it to the desktop entry.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "kit/desktop.h"

bool chooseDesktopVideoDriver() {
  const bool x11 = SDL_getenv("DISPLAY") != nullptr;
  const bool wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
  if (!x11 && !wayland) {
    reportNoDisplay();
    return false;
  }
  // Only the window system the environment points at is tried, so a failure
  // is that display's, and other systems' libraries say nothing.
  if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (!x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  // Wayland matches the window to the desktop entry by its app id, which SDL
  // takes from this variable before the program's own name (kavrin-screens).
  if (wayland) SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kavrin", 0);
  return true;
}

// Names the variables that point at a window system.
void reportNoDisplay() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    std::fputs("kavrin: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return;
  }
  std::string named;
  if (x11) named += std::string("DISPLAY=") + x11;
  if (x11 && wayland) named += ", ";
  if (wayland) named += std::string("WAYLAND_DISPLAY=") + wayland;
  std::fprintf(stderr, "kavrin: cannot open a window: the display cannot be reached (%s)\n", named.c_str());
}

// The X11 class "kavrin", "Kavrin" matches the window to the desktop entry.
void setDesktopWindowClass(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  char name[] = "kavrin";
  char className[] = "Kavrin";
  XClassHint hint{name, className};
  XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}
