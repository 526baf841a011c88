// The headless backend's device side: a replay script sets the mouse, keys,
// drops, typed text and window closing here, and reads back what was shown.
#pragma once

#include <string>
#include <vector>

#include "kit/kit.h"

void headlessMoveMouse(int x, int y);
void headlessSetMouseButton(int button, bool down);  // KitMouseLeft or KitMouseRight
void headlessSetKey(int scanCode, bool down);
// Delivered at the next message processing.
void headlessQueueDrop(const std::vector<std::string>& paths);
void headlessQueueText(const std::string& utf8);
// Notches of the mouse wheel, positive away from the user, delivered at the
// next message processing.
void headlessTurnWheel(int notches);
void headlessCloseWindow();
// Writes the last presented frame (black before the first) as a 640 x 480 PNG.
bool headlessWriteShot(const std::string& path);

// What the kit holds, for state dumps.
bool kitDropsAccepted();
KitColor kitTransparentColor();
