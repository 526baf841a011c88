// The immediate-mode widgets every screen shares, and the centring of texts.
// They read the frame as a value handed to them, never the program's state.
#pragma once

#include "kit/kit.h"
#include "model/rect.h"

// A text's width as the kit measures it, and as it measures a formatted "%s"
// of it: the same for any text shorter than 1024 bytes.
int textWidth(const char* text);
int formattedTextWidth(const char* text);
// The x at which a text of width starts when centred in [left, right).
int centredX(int left, int right, int width);
// Draws what is shown for a screen text whose Japanese form would start at x:
// the shown text centred in the span the Japanese text takes. The formatted
// form measures the Japanese text with the same arguments.
void drawScreenText(int x, int y, const char* text, KitColor color);
void drawScreenFormatText(int x, int y, KitColor color, const char* format, ...) __attribute__((format(printf, 4, 5)));

enum PressResult { PressNone = 0, PressDown = 1, PressRepeat = 2, PressHover = 3 };
enum ClickResult { ClickNone = 0, ClickFired = 1, ClickHeldLong = 2, ClickHover = 3, ClickPressed = 4 };
enum MouseSlot { LeftSlot = 0, RightSlot = 1 };

// What the widgets read of a frame: the pointer, how many frames each mouse
// button has been held (0 while up), by MouseSlot, and the screen's colours.
struct WidgetFrame {
  int pointerX = 0;
  int pointerY = 0;
  int buttonHeld[2] = {};
  KitColor ink = 0;    // text, lines and the boxes of buttons
  KitColor paper = 0;  // the background, and text on a filled box
};

// A button: its text, where the text stands and the id that a press arms. The
// text is read from its table entry at each use, so a record can be a constant
// made before the texts are loaded; its place is measured from that (Japanese)
// text, and drawScreenText draws its counterpart in the language shown.
struct Button {
  const char* const* text;
  bool centred;  // the text is centred in [left, right) rather than starting at left
  int left;
  int right;
  int y;
  int id;

  const char* tableText() const { return *text; }
};
constexpr Button placedButton(const char* const* text, int x, int y, int id) { return {text, false, x, x, y, id}; }
constexpr Button centredButton(const char* const* text, int left, int right, int y, int id) {
  return {text, true, left, right, y, id};
}

int pressQuery(const WidgetFrame& frame, Rect area, int slot);
// The id of the button armed by a press is kept in armed between frames.
int trackClick(const WidgetFrame& frame, Rect area, int buttonId, int& armed);
// Whether the button whose text of textWidth starts at (x, y) was clicked
// this frame: pressed and released on it.
bool buttonClicked(const WidgetFrame& frame, int x, int y, int textWidth, int buttonId, int& armed);
void drawButton(const WidgetFrame& frame, const char* text, int x, int y, int textWidth);
void drawTripleFrame(const WidgetFrame& frame, Rect shown);
void spinArrows(const WidgetFrame& frame, Rect arrows, int& value);
