// Centring helpers and the immediate-mode widgets every screen shares.
#pragma once

#include "kit/kit.h"

// Both leave the x at which text starts centred in [left, right) in app.anchorX.
void centreText(int left, int right, const char* text);
void centreTextFormatted(int left, int right, const char* text);
// Draws text centred in [left, right) at y in the default font (anchorX as
// centreText leaves it); its width.
int drawCentredText(int left, int right, const char* text, int y, KitColor color);
// Draws what is shown for a screen text whose Japanese form would start at x:
// the shown text centred in the span the Japanese text takes. The formatted
// form measures the Japanese text with the same arguments.
void drawScreenText(int x, int y, const char* text, KitColor color);
void drawScreenFormatText(int x, int y, KitColor color, const char* format, ...) __attribute__((format(printf, 4, 5)));

enum PressResult { PressNone = 0, PressDown = 1, PressRepeat = 2, PressHover = 3 };
enum ClickResult { ClickNone = 0, ClickFired = 1, ClickHeldLong = 2, ClickHover = 3, ClickPressed = 4 };
enum MouseSlot { LeftSlot = 0, RightSlot = 1 };

int heldLong(int counter);
int pressQuery(int x1, int y1, int x2, int y2, int slot);
int trackClick(int x1, int y1, int x2, int y2, int buttonId);
void drawButton(const char* text, int x, int y);
// Options of buttonClicked, or-ed together.
enum ButtonOption {
  ButtonPlain = 0,
  // The click area is a row of the saved-setup list, from (x, y) to the list's
  // right edge and 21 pixels down; text is not used and nothing is measured.
  ButtonListRow = 1 << 0,
};
int buttonClicked(const char* text, int x, int y, int buttonId, int options = ButtonPlain);
void drawTripleFrame(int left, int top, int right, int bottom);
void spinArrows(int x1, int y1, int x2, int y2, int& value);
