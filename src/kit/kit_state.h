// State shared by the pieces of the platform layer. Not for the screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"

constexpr int kSurfaceWidth = 640;
constexpr int kSurfaceHeight = 480;

struct KitInput {
  char keys[256] = {};
  int mouseX = 0;
  int mouseY = 0;
  int mouseButtons = 0;
  int wheelNotches = 0;  // since the last message processing, until taken
  bool quitRequested = false;
  bool dropsAccepted = false;
  std::vector<std::string> dropQueue;  // oldest first
};

struct KitState {
  bool headless = false;
  bool started = false;
  bool alwaysRun = false;
  std::string title;
  // The back buffer every drawing call writes, 0x00RRGGBB per pixel.
  std::vector<std::uint32_t> backBuffer;
  // The back buffer has been cleared (and drawn) since it was last presented.
  bool drawnSincePresent = false;
  int blendMode = KitBlendNone;
  int blendParam = 0;
  KitColor transparentColor = 0;
  KitInput input;
  // Where the active text input was last drawn, for the input method's window.
  int textInputX = 0;
  int textInputY = 0;
  // The started backend's kitAnswerWhileWaiting work.
  bool (*answerWhileWaiting)() = nullptr;
};

KitState& kitState();

// Backends: the window (SDL) and the headless one (replay).
int windowBackendStart();
void windowBackendEnd();
int windowBackendProcessMessages();
int windowBackendPresent();
// kitAnswerWhileWaiting's work: true once Escape or closing ends the wait.
bool windowBackendAnswerWhileWaiting();
int windowBackendTicksOwed();

int headlessBackendStart();
void headlessBackendEnd();
int headlessBackendProcessMessages();
int headlessBackendPresent();
bool headlessBackendAnswerWhileWaiting();
// A replay's shot has been written to path: where the program runs in a web
// page, the page's console gets it too. The window backend's file says.
void announceShot(const char* path);

// Text input pieces the backends feed.
void textInputTypeUtf8(const std::string& utf8);
enum class TextInputKey { Backspace, Delete, Left, Right, Enter, Escape };
void textInputKey(TextInputKey key);
bool textInputActive();
void textInputReleaseAll();

// Fonts and graphics are released when the kit ends.
int fontsStart();
void fontsEnd();
void graphicsEnd();
