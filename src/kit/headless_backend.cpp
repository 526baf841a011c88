// The headless backend: no window and no pacing; the input is whatever the
// replay script has set, and presenting keeps the frame for screenshots.
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/files.h"
#include "kit/headless.h"
#include "kit/kit_state.h"

namespace {

// Typed text and editing keys, in the order the script gave them.
struct TypedInput {
  bool isText;
  TextInputKey key;
  std::string text;
};

struct Pending {
  std::vector<std::vector<std::string>> drops;
  std::vector<TypedInput> typed;
  int wheelNotches = 0;
  bool close = false;
};

Pending pending;
std::vector<std::uint32_t> presented;

void pressKey(TextInputKey key) { pending.typed.push_back(TypedInput{false, key, {}}); }

}  // namespace

int headlessBackendStart() {
  pending = Pending{};
  presented.assign(kSurfaceWidth * kSurfaceHeight, 0);
  return 0;
}

void headlessBackendEnd() {
  pending = Pending{};
  std::vector<std::uint32_t>().swap(presented);
}

int headlessBackendProcessMessages() {
  KitInput& input = kitState().input;
  for (const auto& drop : pending.drops) {
    if (input.dropsAccepted) input.dropQueue.insert(input.dropQueue.end(), drop.begin(), drop.end());
  }
  for (const TypedInput& typed : pending.typed) {
    if (typed.isText) {
      textInputTypeUtf8(typed.text);
    } else {
      textInputKey(typed.key);
    }
  }
  input.wheelNotches = pending.wheelNotches;
  if (pending.close) input.quitRequested = true;
  pending = Pending{};
  return input.quitRequested ? -1 : 0;
}

// The script sets nothing within a frame: only a key already down, or one
// pressed for the program as it waits, ends the wait.
bool headlessBackendAnswerWhileWaiting() {
  const KitInput& input = kitState().input;
  return input.keys[KitKeyEscape] != 0 || input.quitRequested;
}

// The frame just drawn becomes the shown one; the next frame clears the back
// buffer first, so the two buffers can simply trade places.
int headlessBackendPresent() {
  presented.swap(kitState().backBuffer);
  return 0;
}

void headlessMoveMouse(int x, int y) {
  kitState().input.mouseX = x;
  kitState().input.mouseY = y;
}

void headlessSetMouseButton(int button, bool down) {
  int& buttons = kitState().input.mouseButtons;
  buttons = down ? (buttons | button) : (buttons & ~button);
}

void headlessSetKey(int scanCode, bool down) {
  if (scanCode < 0 || scanCode > 255) return;
  char& key = kitState().input.keys[scanCode];
  // The text input hears key presses as the window's key events would bring them.
  if (down && !key) {
    switch (scanCode) {
      case 0x0E: pressKey(TextInputKey::Backspace); break;
      case 0xD3: pressKey(TextInputKey::Delete); break;
      case 0xCB: pressKey(TextInputKey::Left); break;
      case 0xCD: pressKey(TextInputKey::Right); break;
      case 0x1C:
      case 0x9C: pressKey(TextInputKey::Enter); break;
      case 0x01: pressKey(TextInputKey::Escape); break;
      default: break;
    }
  }
  key = down ? 1 : 0;
}

void headlessQueueDrop(const std::vector<std::string>& paths) { pending.drops.push_back(paths); }

void headlessQueueText(const std::string& utf8) { pending.typed.push_back(TypedInput{true, TextInputKey::Enter, utf8}); }

void headlessTurnWheel(int notches) {
  const long long turned = static_cast<long long>(pending.wheelNotches) + notches;
  pending.wheelNotches = static_cast<int>(std::clamp<long long>(turned, INT_MIN, INT_MAX));
}

void headlessCloseWindow() { pending.close = true; }

bool headlessWriteShot(const std::string& path) {
  std::vector<std::uint32_t> black;
  const std::vector<std::uint32_t>* frame = &presented;
  if (frame->size() != static_cast<size_t>(kSurfaceWidth * kSurfaceHeight)) {
    black.assign(kSurfaceWidth * kSurfaceHeight, 0);
    frame = &black;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSurfaceWidth;
  image.height = kSurfaceHeight;
  image.format = PNG_FORMAT_BGRA;
  // Every pixel opaque: the surface has no alpha of its own.
  std::vector<std::uint32_t> opaque(frame->size());
  for (size_t i = 0; i < frame->size(); ++i) opaque[i] = (*frame)[i] | 0xFF000000u;
  std::FILE* file = nullptr;
  if (!openForWriting(path.c_str(), file).ok()) return false;
  const bool written = png_image_write_to_stdio(&image, file, 0, opaque.data(), 0, nullptr) != 0;
  if (closeWrittenFile(file, path.c_str()).ok() && written) {
    announceShot(path.c_str());
    return true;
  }
  // No half-written picture is left behind.
  static_cast<void>(removeFile(path.c_str()));
  return false;
}

bool kitDropsAccepted() { return kitState().input.dropsAccepted; }

KitColor kitTransparentColor() { return kitState().transparentColor; }
