// The kit's run: starting and ending it, a frame's messages and its
// presentation, each handed to the backend in use (the window or the headless
// one). Apart from the kit's state, so that a program that only reads and
// writes files (kavrin's command line) links no backend and none of the
// window's libraries.
#include "kit/kit.h"
#include "kit/kit_state.h"

int kitStart() {
  KitState& k = kitState();
  if (k.started) return -1;
  k.backBuffer.assign(kSurfaceWidth * kSurfaceHeight, 0);
  k.input = KitInput{};
  // Like a new SDL window, the kit takes drops until told otherwise, so a file
  // dropped while the program starts is not lost.
  k.input.dropsAccepted = true;
  k.transparentColor = 0;
  k.blendMode = KitBlendNone;
  k.blendParam = 0;
  if (fontsStart() != 0) return -1;
  int result = k.headless ? headlessBackendStart() : windowBackendStart();
  if (result != 0) {
    fontsEnd();
    return -1;
  }
  k.answerWhileWaiting = k.headless ? headlessBackendAnswerWhileWaiting : windowBackendAnswerWhileWaiting;
  k.started = true;
  return 0;
}

int kitEnd() {
  KitState& k = kitState();
  if (!k.started) return -1;
  textInputReleaseAll();
  graphicsEnd();
  fontsEnd();
  if (k.headless) {
    headlessBackendEnd();
  } else {
    windowBackendEnd();
  }
  k.started = false;
  std::vector<std::uint32_t>().swap(k.backBuffer);
  k.input = KitInput{};
  return 0;
}

int kitProcessMessages() {
  KitState& k = kitState();
  if (!k.started) return -1;
  return k.headless ? headlessBackendProcessMessages() : windowBackendProcessMessages();
}

int kitFlip() {
  KitState& k = kitState();
  if (!k.started) return -1;
  return k.headless ? headlessBackendPresent() : windowBackendPresent();
}

int kitTicksOwed() {
  KitState& k = kitState();
  if (!k.started) return 0;
  return k.headless ? 1 : windowBackendTicksOwed();
}
