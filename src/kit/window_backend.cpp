// The window backend: an SDL window that shows the 640 x 480 surface scaled by
// whole multiples, SDL events as the input, presents paced by the display.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_state.h"
#include "kit/scancodes.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int directInputOf[SDL_NUM_SCANCODES];
bool focused = true;
// Presses seen since the last frame: a press and release between two frames
// (a quick tap) still counts as down for one frame.
bool keyPressedSinceFrame[SDL_NUM_SCANCODES];
int buttonsPressedSinceFrame = 0;
SDL_Rect imeCaret{};  // last place given to the input method
bool textEventsOn = false;
Uint64 lastPresent = 0;
Uint64 ticksPerFrame = 0;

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

void handleKeyForTextInput(const SDL_KeyboardEvent& key) {
  switch (key.keysym.scancode) {
    case SDL_SCANCODE_BACKSPACE: textInputKey(TextInputKey::Backspace); break;
    case SDL_SCANCODE_DELETE: textInputKey(TextInputKey::Delete); break;
    case SDL_SCANCODE_LEFT: textInputKey(TextInputKey::Left); break;
    case SDL_SCANCODE_RIGHT: textInputKey(TextInputKey::Right); break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: textInputKey(TextInputKey::Enter); break;
    case SDL_SCANCODE_ESCAPE: textInputKey(TextInputKey::Escape); break;
    default: break;
  }
}

void handleEvent(const SDL_Event& event) {
  KitInput& input = kitState().input;
  switch (event.type) {
    case SDL_QUIT:
      input.quitRequested = true;
      break;
    case SDL_DROPFILE:
      if (input.dropsAccepted && event.drop.file) input.dropQueue.emplace_back(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_TEXTINPUT:
      textInputTypeUtf8(event.text.text);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.scancode < SDL_NUM_SCANCODES) keyPressedSinceFrame[event.key.keysym.scancode] = true;
      handleKeyForTextInput(event.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) buttonsPressedSinceFrame |= KitMouseLeft;
      if (event.button.button == SDL_BUTTON_RIGHT) buttonsPressedSinceFrame |= KitMouseRight;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      break;
    default:
      break;
  }
}

void readDevices() {
  KitInput& input = kitState().input;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  std::memset(input.keys, 0, sizeof input.keys);
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    bool down = (s < count && keys[s]) || keyPressedSinceFrame[s];
    if (down && directInputOf[s]) input.keys[directInputOf[s]] = 1;
    keyPressedSinceFrame[s] = false;
  }
  // The pointer is followed outside the window too, in surface pixels.
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  Placement p = placement();
  input.mouseX = floorDivide(globalX - windowX - p.left, p.scale);
  input.mouseY = floorDivide(globalY - windowY - p.top, p.scale);
  input.mouseButtons = ((buttons & SDL_BUTTON_LMASK) ? KitMouseLeft : 0) |
                       ((buttons & SDL_BUTTON_RMASK) ? KitMouseRight : 0) | buttonsPressedSinceFrame;
  buttonsPressedSinceFrame = 0;
}

}  // namespace

int windowBackendStart() {
  const char* kNoDisplay = "kavrin: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
  bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driverNamed && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return -1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kavrin: cannot open a window: %s\n", SDL_GetError());
    return -1;
  }
  // Without a display SDL falls back to drivers that show nothing; unless one
  // was asked for by name, that is no window for a user.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && !driverNamed) {
    std::fputs(kNoDisplay, stderr);
    SDL_Quit();
    return -1;
  }
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) directInputOf[s] = directInputCode(static_cast<SDL_Scancode>(s));
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The input method shows the text being composed in its own window, placed
  // at the comment input's caret.
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  window = SDL_CreateWindow(kitState().title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSurfaceWidth,
                            kSurfaceHeight, SDL_WINDOW_RESIZABLE);
  if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kSurfaceWidth,
                                kSurfaceHeight);
  }
  if (!texture) {
    std::fprintf(stderr, "kavrin: cannot open a window: %s\n", SDL_GetError());
    windowBackendEnd();
    return -1;
  }
  SDL_SetWindowMinimumSize(window, kSurfaceWidth, kSurfaceHeight);
  SDL_StopTextInput();
  textEventsOn = false;
  focused = true;
  // Frames are paced by the display; where presenting does not wait for it
  // (no vsync available), the refresh interval is waited out here instead.
  SDL_DisplayMode mode;
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
  ticksPerFrame = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
  lastPresent = SDL_GetPerformanceCounter();
  return 0;
}

void windowBackendEnd() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

int windowBackendProcessMessages() {
  KitInput& input = kitState().input;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  // While another window is active the program waits here, as paused. A file
  // dropped from another window (which keeps the focus) is taken at once.
  // Told to run always (following a file), it never waits.
  while (!focused && !kitState().alwaysRun && !input.quitRequested && input.dropQueue.empty() &&
         SDL_WaitEvent(&event)) {
    handleEvent(event);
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
  if (SDL_UpdateTexture(texture, nullptr, k.backBuffer.data(), kSurfaceWidth * 4) != 0) return -1;
  Placement p = placement();
  SDL_Rect target{p.left, p.top, kSurfaceWidth * p.scale, kSurfaceHeight * p.scale};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  Uint64 now = SDL_GetPerformanceCounter();
  if (now - lastPresent < ticksPerFrame) {
    Uint64 remaining = ticksPerFrame - (now - lastPresent);
    SDL_Delay(static_cast<Uint32>(remaining * 1000 / SDL_GetPerformanceFrequency()));
    now = SDL_GetPerformanceCounter();
  }
  lastPresent = now;
  return 0;
}

int kitShowPointer(int show) {
  if (kitState().headless || !kitState().started) return 0;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return 0;
}
