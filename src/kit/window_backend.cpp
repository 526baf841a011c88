// The window backend: an SDL window that shows the 640 x 480 surface scaled by
// whole multiples, SDL events as the input, one present per display refresh,
// and the program's clock of 60 ticks a second.
#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/desktop.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "kit/kit_state.h"
#include "kit/sdl_input.h"
#include "kit/tick_clock.h"
#include "kit/whole_number.h"
#include "kit/window_icon.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool focused = true;
SDL_Rect imeCaret{};  // last place given to the input method
bool textEventsOn = false;
Uint64 ticksPerFrame = 0;  // performance-counter ticks of one display refresh
Uint64 nextFrameDue = 0;   // performance-counter time the next frame may start
// On a 60 Hz display the refresh is the program's clock; on any other the
// ticks follow the elapsed time.
bool refreshIsTheClock = true;
// Presents are paced by the timer alone, also where presenting seems to wait
// for the display (KAVRIN_DISPLAY_HZ).
bool pacedByTimer = false;
TickClock tickClock;
// A press since the last frame, where it happened (window pixels): the frame
// sees the pointer there, so the click that activates the window hits what
// was under it.
bool pressSinceFrame = false;
int pressX = 0;
int pressY = 0;
// A dropped file keeps the program running while the window is inactive until
// the screen it leads to has been shown: this many more frames after the
// file has been taken.
constexpr int kFramesToShowADrop = 3;
int framesOwedToDrop = 0;
// The last frame shown, to leave an unchanged frame unpresented; a window
// that was exposed or resized is presented again whatever the frame.
std::vector<std::uint32_t> shownFrame;
bool presentNeeded = true;

// The surface's place in the window: the largest whole multiple that fits, centred.
struct Placement {
  int scale;
  int left;
  int top;
};

Placement placement() {
  int width = kSurfaceWidth, height = kSurfaceHeight;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  int scale = std::max(1, std::min(width / kSurfaceWidth, height / kSurfaceHeight));
  return Placement{scale, (width - kSurfaceWidth * scale) / 2, (height - kSurfaceHeight * scale) / 2};
}

int floorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void handleEvent(const SDL_Event& event) {
  takeInputEvent(event);
  KitInput& input = kitState().input;
  switch (event.type) {
    case SDL_DROPFILE:
      if (input.dropsAccepted && event.drop.file) {
        input.dropQueue.push_back(programPath(event.drop.file));
        framesOwedToDrop = kFramesToShowADrop;
      }
      SDL_free(event.drop.file);
      break;
    case SDL_MOUSEBUTTONDOWN:
      pressSinceFrame = true;
      pressX = event.button.x;
      pressY = event.button.y;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: presentNeeded = true; break;
        default: break;
      }
      break;
    default:
      break;
  }
}

void readDevices() {
  KitInput& input = kitState().input;
  // Over the window (or held by it while a button is down) the pointer is where
  // the window's own mouse events put it, whatever the device; outside it is
  // followed through the desktop's position.
  int x = 0, y = 0;
  Uint32 buttons = SDL_GetMouseState(&x, &y);
  if (pressSinceFrame) {
    x = pressX;
    y = pressY;
  } else if (SDL_GetMouseFocus() != window) {
    int windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    x -= windowX;
    y -= windowY;
  }
  Placement p = placement();
  input.mouseX = floorDivide(x - p.left, p.scale);
  input.mouseY = floorDivide(y - p.top, p.scale);
  readKeysAndButtons(buttons);
  pressSinceFrame = false;
}

// The program pauses while another window is active, unless it is told to run
// always (following a file) or a dropped file still has to be taken and its
// screen shown.
bool pausedWhileInactive() {
  const KitState& k = kitState();
  return !focused && !k.alwaysRun && !k.input.quitRequested && k.input.dropQueue.empty() && framesOwedToDrop == 0;
}

// Shows the texture (the last frame uploaded) in the window, scaled.
void showTexture() {
  Placement p = placement();
  SDL_Rect target{p.left, p.top, kSurfaceWidth * p.scale, kSurfaceHeight * p.scale};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  presentNeeded = false;
}

// Waits out the rest of the frame. Where presenting waited for the display
// (it took half a frame or more), the display has set the time.
void waitForNextFrame(Uint64 presentTime) {
  Uint64 now = SDL_GetPerformanceCounter();
  if (!pacedByTimer && presentTime >= ticksPerFrame / 2) {
    nextFrameDue = now + ticksPerFrame;
    return;
  }
  if (now + ticksPerFrame < nextFrameDue || now > nextFrameDue + ticksPerFrame) nextFrameDue = now;
  if (now < nextFrameDue) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    SDL_Delay(static_cast<Uint32>(((nextFrameDue - now) * 1000 + frequency / 2) / frequency));
  }
  nextFrameDue += ticksPerFrame;
}

int requestedScale = 0;  // 0: the largest that fits

// The compiled-in artwork of the desktop icon, so docks and task lists show it.
void setWindowIcon() {
  png_image icon{};
  icon.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&icon, kWindowIconPng, kWindowIconPngSize)) return;
  icon.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on this machine
  std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(icon) / 4);
  if (!png_image_finish_read(&icon, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&icon);
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(icon.width),
                                                            static_cast<int>(icon.height), 32,
                                                            static_cast<int>(icon.width) * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

// The largest whole multiple of the surface whose window, frame included, fits
// the usable area of the window's display.
int fittingScale(int borderWidth, int borderHeight) {
  SDL_Rect usable;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
  int scale = std::min((usable.w - borderWidth) / kSurfaceWidth, (usable.h - borderHeight) / kSurfaceHeight);
  return std::max(1, scale);
}

// The window shows at 1x first: the frame the window manager adds is known only
// once it is mapped (X11 reports zero until then; other systems may report
// nothing). Where a larger multiple fits, the window grows to it.
void growToFittingScale() {
  if (fittingScale(0, 0) <= 1) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  for (int i = 0; i < 40; ++i) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) break;
    if (top + left + bottom + right > 0) break;
    SDL_Delay(10);
  }
  int scale = fittingScale(left + right, top + bottom);
  if (scale <= 1) return;
  SDL_SetWindowSize(window, kSurfaceWidth * scale, kSurfaceHeight * scale);
  const int centred = SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(window));
  SDL_SetWindowPosition(window, centred, centred);
}

// SDL's video, on the driver SDL_VIDEODRIVER names or else on the desktop's
// own window system; false, said on standard error, when no window can be shown.
bool startVideoDriver() {
  const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driverNamed && !chooseDesktopVideoDriver()) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (driverNamed) {
      std::fprintf(stderr, "kavrin: cannot open a window: %s\n", SDL_GetError());
    } else {
      reportNoDisplay();
    }
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; unless one
  // was asked for by name, that is no window for a user.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && !driverNamed) {
    reportNoDisplay();
    SDL_Quit();
    return false;
  }
  return true;
}

// The window, hidden until it is shown, with its renderer and the texture that
// frames are uploaded to; false, said on standard error, when any is missing.
bool createWindow() {
  const int scale = requestedScale > 0 ? requestedScale : 1;
  window = SDL_CreateWindow(kitState().title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kSurfaceWidth * scale, kSurfaceHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window) {
    std::fprintf(stderr, "kavrin: cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  setWindowIcon();
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kSurfaceWidth,
                                kSurfaceHeight);
  }
  if (!texture) {
    std::fprintf(stderr, "kavrin: cannot create the window's %s: %s\n", renderer ? "texture" : "renderer",
                 SDL_GetError());
    return false;
  }
  return true;
}

void showWindow() {
  // After the renderer: making it may create the X11 window anew.
  setDesktopWindowClass(window);
  SDL_SetWindowMinimumSize(window, kSurfaceWidth, kSurfaceHeight);
  SDL_ShowWindow(window);
  if (requestedScale == 0) growToFittingScale();
  SDL_StopTextInput();
  textEventsOn = false;
  focused = true;
}

// The display's refresh rate, 0 where it does not say (Xvfb).
int displayRefreshRate() {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 0;
}

// KAVRIN_DISPLAY_HZ: presents paced as a display of that rate would, for a
// display with no vertical blank to wait for (a test's Xvfb); 0 when unset.
int namedRefreshRate() {
  constexpr int kHighestRate = 1000;
  const char* named = SDL_getenv("KAVRIN_DISPLAY_HZ");
  if (!named) return 0;
  int rate = 0;
  if (parseWholeNumber(named, 1, kHighestRate, rate)) return rate;
  std::fprintf(stderr, "kavrin: KAVRIN_DISPLAY_HZ is not a rate from 1 to %d Hz: %s; the display's rate is used\n",
               kHighestRate, named);
  return 0;
}

// The display's refresh interval paces frames that are not presented, and
// presented ones where presenting does not wait for the display. Only a
// display that says it runs at 60 Hz is the clock itself; elsewhere the
// ticks fall due half a tick after the presents' pace, so that presents
// paced at 60 Hz carry one tick each.
void startFramePacing() {
  const int named = namedRefreshRate();
  const int reported = displayRefreshRate();
  const int refresh = named > 0 ? named : reported > 0 ? reported : kTicksPerSecond;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  ticksPerFrame = frequency / static_cast<Uint64>(refresh);
  nextFrameDue = SDL_GetPerformanceCounter();
  pacedByTimer = named > 0;
  refreshIsTheClock = named == 0 && reported == kTicksPerSecond;
  startTickClock(tickClock, frequency, nextFrameDue + frequency / kTicksPerSecond / 2);
}

}  // namespace

void kitSetWindowScale(int scale) { requestedScale = scale > 0 ? scale : 0; }

int windowBackendStart() {
  if (!startVideoDriver()) return -1;
  startInput();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The input method shows the text being composed in its own window, placed
  // at the comment input's caret.
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // The click that activates the window also counts as a click on it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!createWindow()) {
    windowBackendEnd();
    return -1;
  }
  showWindow();
  startFramePacing();
  return 0;
}

void windowBackendEnd() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  std::vector<std::uint32_t>().swap(shownFrame);
  presentNeeded = true;
  pressSinceFrame = false;
  framesOwedToDrop = 0;
  SDL_Quit();
}

bool windowBackendAnswerWhileWaiting() {
  KitInput& input = kitState().input;
  bool escape = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
      case SDL_DROPFILE:
      case SDL_WINDOWEVENT:
        handleEvent(event);
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
          noteKeyPressed(SDL_SCANCODE_ESCAPE);
          escape = true;
        }
        break;
      default:
        break;  // clicks, keys and typing meant for a screen that is not answering
    }
  }
  if (presentNeeded) showTexture();
  return escape || input.quitRequested;
}

int windowBackendProcessMessages() {
  KitInput& input = kitState().input;
  beginInputMessages();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  // While paused the program waits here; the window still shows its last frame
  // when it is uncovered or resized.
  while (pausedWhileInactive() && SDL_WaitEvent(&event)) {
    handleEvent(event);
    if (presentNeeded) showTexture();
  }
  if (input.quitRequested) return -1;
  bool wantText = textInputActive();
  if (wantText) {
    const Placement p = placement();
    KitState& k = kitState();
    SDL_Rect caret{p.left + k.textInputX * p.scale, p.top + k.textInputY * p.scale, p.scale, 16 * p.scale};
    if (!SDL_RectEquals(&caret, &imeCaret)) {
      imeCaret = caret;
      SDL_SetTextInputRect(&caret);
    }
  }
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

int windowBackendPresent() {
  KitState& k = kitState();
  // A frame like the one shown (or not drawn again: no tick was due) is
  // neither uploaded nor presented.
  const bool changed = k.drawnSincePresent &&
                       (shownFrame.size() != k.backBuffer.size() ||
                        std::memcmp(shownFrame.data(), k.backBuffer.data(), shownFrame.size() * sizeof(std::uint32_t)) != 0);
  k.drawnSincePresent = false;
  if (changed) {
    if (SDL_UpdateTexture(texture, nullptr, k.backBuffer.data(), kSurfaceWidth * 4) != 0) return -1;
    shownFrame.assign(k.backBuffer.begin(), k.backBuffer.end());
  }
  Uint64 presentTime = 0;
  if (changed || presentNeeded) {
    const Uint64 start = SDL_GetPerformanceCounter();
    showTexture();
    presentTime = SDL_GetPerformanceCounter() - start;
  }
  if (!k.input.dropQueue.empty()) {
    framesOwedToDrop = kFramesToShowADrop;
  } else if (framesOwedToDrop > 0) {
    --framesOwedToDrop;
  }
  waitForNextFrame(presentTime);
  return 0;
}

int windowBackendTicksOwed() {
  if (refreshIsTheClock) return 1;
  return takeTicksOwed(tickClock, SDL_GetPerformanceCounter());
}

int kitRunFrames(int (*pass)(), int (*finish)()) {
  while (pass() == 0) {
  }
  return finish();
}

// Shots are looked at in the files they are written to.
void announceShot(const char*) {}

int kitShowPointer(int show) {
  if (kitState().headless || !kitState().started) return 0;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return 0;
}
