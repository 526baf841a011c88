/*
 * Draws the widgets and decides in the same frame whether the mouse acts on them. Pointer
 * position, button counters and colours come from app. A counter of 0 is taken as button up, 1 as
 * just pressed, and larger values as still held. Clicks need memory between frames, which is
 * app.armedLeft: the id of the button where the press began, or 0 for none.
 */
#include "app/app_state.h"
#include "kit/kit.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

namespace {

// Right and bottom edges are excluded, so areas sharing an edge never both contain the pointer.
bool pointerInside(int x1, int y1, int x2, int y2) {
  return x1 <= app.mouseX && app.mouseX < x2 && y1 <= app.mouseY && app.mouseY < y2;
}

}  // namespace

int heldLong(int counter) { return counter >= 40 ? 1 : 0; }

int pressQuery(int x1, int y1, int x2, int y2, int slot) {
  if (!pointerInside(x1, y1, x2, y2)) return PressNone;
  // Adding slot works because the right button's counter directly follows the left one's.
  int counter = app.keyCounters[kLeftButtonSlot + slot];
  if (counter == 0) return PressHover;
  if (counter == 1) return PressDown;
  if (heldLong(counter)) return PressRepeat;
  // Counters 2 to 39 report nothing, so a press acts once, pauses, then repeats on each query from
  // 40 on.
  return PressNone;
}

// A click fires on release, inside the area where the press began. buttonId must not be 0, which
// stands for nothing armed. Pressing on button 3 and releasing over button 5 fires neither.
int trackClick(int x1, int y1, int x2, int y2, int buttonId) {
  int counter = app.keyCounters[kLeftButtonSlot];
  if (pointerInside(x1, y1, x2, y2)) {
    if (app.armedLeft == 0 && counter == 0) return ClickHover;
    if (app.armedLeft == 0 && counter == 1) {
      app.armedLeft = buttonId;  // the press arms; nothing fires on the press
      return ClickNone;
    }
    // The button stays armed here, so letting go after a long hold still fires.
    if (app.armedLeft != 0 && heldLong(counter)) return ClickHeldLong;
    if (app.armedLeft != 0 && counter == 0) {
      int armed = app.armedLeft;
      app.armedLeft = 0;
      return armed == buttonId ? ClickFired : ClickNone;
    }
    return ClickPressed;
  }
  // Only the armed button's own call disarms on a release outside; other buttons must leave the id
  // alone.
  if (app.armedLeft == buttonId && counter == 0) app.armedLeft = 0;
  return ClickNone;
}

void drawButton(const char* text, int x, int y) {
  int width = kitFormatTextWidth(fixedTexts.plain, text);
  app.lastTextWidth = width;
  // At x 100, y 40 and width 50 the box runs from (91, 37) to (159, 57). buttonClicked repeats
  // these margins, so change both together.
  int x1 = x - 9, y1 = y - 3, x2 = x + width + 9, y2 = y + 17;
  bool hovered = pressQuery(x1, y1, x2, y2, LeftSlot) == PressHover;
  kitDrawBox(x1, y1, x2, y2, app.fgColor, hovered ? 1 : 0);
  drawScreenText(x, y, text, hovered ? app.bgColor : app.fgColor);
}

int buttonClicked(const char* text, int x, int y, int buttonId, int options) {
  // Returns before measuring, so lastTextWidth keeps its earlier value.
  if (options & ButtonListRow) {
    return trackClick(x, y, 630, y + 21, buttonId) == ClickFired ? 1 : 0;
  }
  int width = kitFormatTextWidth(fixedTexts.plain, text);
  app.lastTextWidth = width;
  return trackClick(x - 9, y - 3, x + width + 9, y + 17, buttonId) == ClickFired ? 1 : 0;
}

void drawTripleFrame(int left, int top, int right, int bottom) {
  kitDrawBox(left, top, right - 1, bottom - 1, app.fgColor, 0);
  kitDrawBox(left - 1, top - 1, right, bottom, app.bgColor, 0);
  kitDrawBox(left - 2, top - 2, right + 1, bottom + 1, app.fgColor, 0);
}

void spinArrows(int x1, int y1, int x2, int y2, int& value) {
  int midX = x1 + (x2 - x1) / 2;
  int midY = y1 + (y2 - y1) / 2;
  bool upHover = pressQuery(x1, y1, x2, midY, LeftSlot) == PressHover;
  // The halves meet at midY, which belongs to the lower one: y 10 to 31 gives midY 20, rows 10 to
  // 19 up and 20 to 30 down.
  bool downHover = !upHover && pressQuery(x1, midY, x2, y2, LeftSlot) == PressHover;
  kitDrawBox(x1, y1, x2 - 1, midY - 1, app.fgColor, upHover ? 1 : 0);
  kitDrawBox(x1, midY + 1, x2 - 1, y2 - 1, app.fgColor, downHover ? 1 : 0);
  kitDrawTriangle(x1, midY, x2, midY, midX, y1, upHover ? app.bgColor : app.fgColor, 0);
  kitDrawTriangle(x1, midY, x2, midY, midX, y2, downHover ? app.bgColor : app.fgColor, 0);
  int up = pressQuery(x1, y1, x2, midY, LeftSlot);
  // Stops at kMaxSplit by an equality test, so value must not come in above it.
  if (up == PressDown || up == PressRepeat) value = value == kMaxSplit ? kMaxSplit : value + 1;
  int down = pressQuery(x1, midY, x2, y2, LeftSlot);
  if (down == PressDown || down == PressRepeat) value = value > 0 ? value - 1 : 0;
}
