// What the window backend asks of the desktop it runs on: which window system
// SDL is to open its window on, why none could be reached, and the name that
// matches the window to the program's desktop entry. x11_desktop.cpp answers
// for X11 and Wayland, desktop_win32.cpp for Windows.
#pragma once

#include <SDL2/SDL.h>

// Before SDL starts, when no driver is named in SDL_VIDEODRIVER: points SDL at
// the window system the environment names. False, said on standard error,
// when it names none.
bool chooseDesktopVideoDriver();

// Says on standard error why no window could be opened on the desktop.
void reportNoDisplay();

// Before the window is shown, when window managers read it.
void setDesktopWindowClass(SDL_Window* window);
