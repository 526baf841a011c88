// The Windows desktop: SDL's own windows driver, always there in a session.
#include <SDL2/SDL.h>

#include <cstdio>

#include "kit/desktop.h"

bool chooseDesktopVideoDriver() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "windows");
  return true;
}

void reportNoDisplay() { std::fprintf(stderr, "kavrin: cannot open a window: %s\n", SDL_GetError()); }

// The taskbar matches the window to the program by its executable; there is no
// class to set.
void setDesktopWindowClass(SDL_Window*) {}
