// The window backend in a web page: SDL's canvas of 640 x 480 pixels (the page
// sizes it on the screen by whole multiples of device pixels), SDL's events from the page as the input, and
// the browser's frames driving the main loop. Files dropped on the canvas or
// picked with the page's button reach the program through kavrinDropFile.
#include <SDL2/SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_state.h"
#include "kit/sdl_input.h"
#include "kit/tick_clock.h"

namespace {

SDL_Window* window = nullptr;
bool textEventsOn = false;
// The last frame shown, to leave an unchanged frame unpresented.
std::vector<std::uint32_t> shownFrame;

// The browser's frames come at the display's rate, whatever it is: the
// program's ticks follow the elapsed time.
TickClock tickClock;

int (*framePass)() = nullptr;
int (*framesFinished)() = nullptr;

void handleEvent(const SDL_Event& event) {
  takeInputEvent(event);
  KitInput& input = kitState().input;
  if (event.type == SDL_DROPFILE) {
    if (input.dropsAccepted && event.drop.file) input.dropQueue.emplace_back(event.drop.file);
    SDL_free(event.drop.file);
  }
}

// The canvas is the window, 640 x 480 whatever its size on the page: SDL
// gives the pointer in canvas pixels.
void readDevices() {
  KitInput& input = kitState().input;
  readKeysAndButtons(SDL_GetMouseState(&input.mouseX, &input.mouseY));
}

void browserFrame() {
  if (framePass() == 0) return;
  emscripten_cancel_main_loop();
  const int code = framesFinished();
  EM_ASM({ Module.kavrinEnded($0); }, code);
}

}  // namespace

// The page scales the canvas; the program's own scale does not apply.
void kitSetWindowScale(int) {}

int windowBackendStart() {
  startInput();
  // Keys go to the program while the canvas has the focus, and to the page's
  // buttons otherwise.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kavrin: cannot start in this page: %s\n", SDL_GetError());
    return -1;
  }
  window = SDL_CreateWindow(kitState().title.c_str(), 0, 0, kSurfaceWidth, kSurfaceHeight, 0);
  if (!window || !SDL_GetWindowSurface(window)) {
    std::fprintf(stderr, "kavrin: cannot draw on the page's canvas: %s\n", SDL_GetError());
    windowBackendEnd();
    return -1;
  }
  SDL_StopTextInput();
  textEventsOn = false;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  startTickClock(tickClock, frequency, SDL_GetPerformanceCounter() + frequency / kTicksPerSecond / 2);
  return 0;
}

void windowBackendEnd() {
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  std::vector<std::uint32_t>().swap(shownFrame);
  SDL_Quit();
}

int windowBackendProcessMessages() {
  beginInputMessages();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  if (kitState().input.quitRequested) return -1;
  const bool wantText = textInputActive();
  if (wantText != textEventsOn) {
    if (wantText) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
    textEventsOn = wantText;
  }
  readDevices();
  return 0;
}

// The frame is copied to the canvas's pixels when it changed, turned from the
// surface's 0x00RRGGBB into the order the window's pixels are kept in (SDL's
// canvas keeps red in the low byte); the browser shows it when this frame of
// the page's ends.
int windowBackendPresent() {
  const KitState& k = kitState();
  if (shownFrame.size() == k.backBuffer.size() &&
      std::memcmp(shownFrame.data(), k.backBuffer.data(), shownFrame.size() * sizeof(std::uint32_t)) == 0) {
    return 0;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || SDL_LockSurface(surface) != 0) return -1;
  const int converted = SDL_ConvertPixels(kSurfaceWidth, kSurfaceHeight, SDL_PIXELFORMAT_RGB888, k.backBuffer.data(),
                                          kSurfaceWidth * sizeof(std::uint32_t), surface->format->format,
                                          surface->pixels, surface->pitch);
  SDL_UnlockSurface(surface);
  if (converted != 0) return -1;
  const bool first = shownFrame.empty();
  shownFrame.assign(k.backBuffer.begin(), k.backBuffer.end());
  if (SDL_UpdateWindowSurface(window) != 0) return -1;
  if (first) EM_ASM({ Module.kavrinFirstFrame(); });
  return 0;
}

int windowBackendTicksOwed() { return takeTicksOwed(tickClock, SDL_GetPerformanceCounter()); }

// The page's events reach the program only between the browser's frames, so
// a wait inside a frame has nothing to answer; and no other program in the
// page holds the list's lock for long.
bool windowBackendAnswerWhileWaiting() { return kitState().input.quitRequested; }

int kitRunFrames(int (*pass)(), int (*finish)()) {
  framePass = pass;
  framesFinished = finish;
  // The browser calls browserFrame before each repaint; this call does not return.
  emscripten_set_main_loop(browserFrame, 0, 1);
  return 0;
}

int kitShowPointer(int show) {
  if (kitState().headless || !kitState().started) return 0;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return 0;
}

void announceShot(const char* path) {
  EM_ASM({ Module.kavrinShot(UTF8ToString($0)); }, path);
}

// The page has written a dropped or picked file at path: it is dropped on the
// program as a file dropped on a window is.
extern "C" EMSCRIPTEN_KEEPALIVE void kavrinDropFile(const char* path) {
  SDL_Event event{};
  event.type = SDL_DROPFILE;
  event.drop.file = SDL_strdup(path);
  event.drop.windowID = window ? SDL_GetWindowID(window) : 0;
  if (SDL_PushEvent(&event) != 1) SDL_free(event.drop.file);
}

// The canvas has lost the focus to the page (a button, a file picker): keys and
// buttons held now are let go elsewhere, and count as released.
extern "C" EMSCRIPTEN_KEEPALIVE void kavrinFocusLost() { releaseHeldInput(); }

void kitYieldToFrameLoop() {}
