/*
 * Holds the single state record behind the kit's calls and answers the simple ones straight from
 * it. A backend's message processing fills in the input, which the getters here then hand to the
 * program. Settings can be stored before the kit starts, while clearing the screen fails until
 * then.
 */
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_state.h"

// Built on the first call, so there is no initialization order to mind between source files.
KitState& kitState() {
  static KitState state;
  return state;
}

int kitSetWindowTitle(const char* title) {
  kitState().title = title ? title : "";
  return 0;
}

void kitUseHeadless() { kitState().headless = true; }

int kitSetAlwaysRun(int run) {
  kitState().alwaysRun = run != 0;
  return 0;
}

// The backend's, through the state: the list file waits for its lock with
// this, and a program that never starts the kit links no backend.
int kitAnswerWhileWaiting() {
  KitState& k = kitState();
  if (!k.started) return 0;
  return k.answerWhileWaiting() ? -1 : 0;
}

int kitClearScreen() {
  KitState& k = kitState();
  if (!k.started) return -1;
  std::memset(k.backBuffer.data(), 0, k.backBuffer.size() * sizeof(std::uint32_t));
  k.drawnSincePresent = true;
  return 0;
}

int kitGetKeyState(char state[256]) {
  std::memcpy(state, kitState().input.keys, 256);
  return 0;
}

int kitGetMouseButtons() { return kitState().input.mouseButtons; }

int kitGetMousePosition(int* x, int* y) {
  if (x) *x = kitState().input.mouseX;
  if (y) *y = kitState().input.mouseY;
  return 0;
}

int kitTakeMouseWheel() {
  const int notches = kitState().input.wheelNotches;
  kitState().input.wheelNotches = 0;
  return notches;
}

KitColor kitColor(int red, int green, int blue) {
  // Out-of-range parts are clamped so none spills into its neighbour: (300, -5, 16) gives
  // 0xFF0010.
  auto clamp = [](int v) { return static_cast<KitColor>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

int kitSetBlendMode(int mode, int param) {
  // An unknown mode leaves both the old mode and its parameter in force.
  if (mode != KitBlendNone && mode != KitBlendAlpha) return -1;
  kitState().blendMode = mode;
  kitState().blendParam = param < 0 ? 0 : param > 255 ? 255 : param;
  return 0;
}

int kitAcceptDrops(int accept) {
  KitInput& in = kitState().input;
  in.dropsAccepted = accept != 0;
  if (!in.dropsAccepted) in.dropQueue.clear();
  return 0;
}

int kitDropCount() { return static_cast<int>(kitState().input.dropQueue.size()); }

int kitTakeDropPath(char* buffer, int bufferSize) {
  auto& queue = kitState().input.dropQueue;
  if (queue.empty() || bufferSize <= 0) return -1;
  const std::string& path = queue.back();
  // The terminating zero needs a byte too: a 260-byte path takes a bufferSize of 261. A path too
  // long is removed as well, or it would block those queued before it.
  if (static_cast<int>(path.size()) >= bufferSize) {
    queue.pop_back();
    return -1;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  // Only now, since path refers to the queue's own element.
  queue.pop_back();
  return 0;
}

int kitForgetDrops() {
  kitState().input.dropQueue.clear();
  return 0;
}

int kitQueueDropPath(const char* path) {
  if (!path) return -1;
  kitState().input.dropQueue.emplace_back(path);
  return 0;
}
