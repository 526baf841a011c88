/*
 * Implements the widgets on a WidgetFrame and explicit arguments, without reading the app state.
 * pressQuery tells what the mouse does over an area in this frame, for hovering and repeating
 * arrows. trackClick follows a press through to its release using armed, which the caller keeps
 * from frame to frame. Buttons pass through buttonBox both when drawn and when clicked, so the two
 * areas match.
 */
#include "widgets/widgets.h"

#include "kit/kit.h"
#include "model/grid_geometry.h"

namespace {

bool pointerInside(const WidgetFrame& frame, Rect area) { return area.contains(frame.pointerX, frame.pointerY); }

int heldLong(int counter) { return counter >= 40 ? 1 : 0; }

// A button's text is measured by formattedTextWidth; its box reaches 9 pixels
// past the text on either side, 3 above it and 17 below its top.
Rect buttonBox(int x, int y, int textWidth) { return rectBetween(x - 9, y - 3, x + textWidth + 9, y + 17); }

}  // namespace

int pressQuery(const WidgetFrame& frame, Rect area, int slot) {
  if (!pointerInside(frame, area)) return PressNone;
  // slot indexes buttonHeld directly, so it must be LeftSlot or RightSlot.
  int counter = frame.buttonHeld[slot];
  if (counter == 0) return PressHover;
  if (counter == 1) return PressDown;
  if (heldLong(counter)) return PressRepeat;
  // A button held for 2 to 39 counts gives nothing: this is the pause between the first step and
  // the repeats.
  return PressNone;
}

// armed holds the id of the button a press began on, 0 for none, so buttonId must not be 0. All
// areas that share the left button should share one armed, or a release could not be matched to
// its press.
int trackClick(const WidgetFrame& frame, Rect area, int buttonId, int& armed) {
  int counter = frame.buttonHeld[LeftSlot];
  if (pointerInside(frame, area)) {
    if (armed == 0 && counter == 0) return ClickHover;
    if (armed == 0 && counter == 1) {
      armed = buttonId;  // the press arms; nothing fires on the press
      return ClickNone;
    }
    // Reported without disarming, so the release that ends a long hold still fires.
    if (armed != 0 && heldLong(counter)) return ClickHeldLong;
    if (armed != 0 && counter == 0) {
      int pressedOn = armed;
      armed = 0;
      return pressedOn == buttonId ? ClickFired : ClickNone;
    }
    // Also reached when a button already held is dragged in from elsewhere: armed is 0 and counter
    // above 1, so its release gives ClickHover and no click.
    return ClickPressed;
  }
  // Releasing outside cancels the click, but sliding out and back in while holding does not.
  if (armed == buttonId && counter == 0) armed = 0;
  return ClickNone;
}

bool buttonClicked(const WidgetFrame& frame, int x, int y, int textWidth, int buttonId, int& armed) {
  return trackClick(frame, buttonBox(x, y, textWidth), buttonId, armed) == ClickFired;
}

void drawButton(const WidgetFrame& frame, const char* text, int x, int y, int textWidth) {
  const Rect box = buttonBox(x, y, textWidth);
  // Hover requires the button to be up, so the highlight goes out while the mouse is pressed.
  bool hovered = pressQuery(frame, box, LeftSlot) == PressHover;
  kitDrawBox(box.x, box.y, box.right(), box.bottom(), frame.ink, hovered ? 1 : 0);
  // The box follows the textWidth passed in, while the counterpart drawn may be narrower or wider.
  drawScreenText(x, y, text, hovered ? frame.paper : frame.ink);
}

void drawTripleFrame(const WidgetFrame& frame, Rect shown) {
  const int left = shown.x, top = shown.y, right = shown.right(), bottom = shown.bottom();
  // Each frame lies one pixel outside the previous one: edges 10 and 50 give 10 to 49, 9 to 50 and
  // 8 to 51.
  kitDrawBox(left, top, right - 1, bottom - 1, frame.ink, 0);
  kitDrawBox(left - 1, top - 1, right, bottom, frame.paper, 0);
  kitDrawBox(left - 2, top - 2, right + 1, bottom + 1, frame.ink, 0);
}

void spinArrows(const WidgetFrame& frame, Rect arrows, int& value) {
  const int x1 = arrows.x, y1 = arrows.y, x2 = arrows.right(), y2 = arrows.bottom();
  int midX = x1 + (x2 - x1) / 2;
  int midY = y1 + (y2 - y1) / 2;
  const Rect upper = rectBetween(x1, y1, x2, midY);
  const Rect lower = rectBetween(x1, midY, x2, y2);
  // Drawing comes before the value changes, and hover is off during a press, so neither arrow is
  // highlighted while it steps.
  bool upHover = pressQuery(frame, upper, LeftSlot) == PressHover;
  bool downHover = !upHover && pressQuery(frame, lower, LeftSlot) == PressHover;
  kitDrawBox(x1, y1, x2 - 1, midY - 1, frame.ink, upHover ? 1 : 0);
  kitDrawBox(x1, midY + 1, x2 - 1, y2 - 1, frame.ink, downHover ? 1 : 0);
  kitDrawTriangle(x1, midY, x2, midY, midX, y1, upHover ? frame.paper : frame.ink, 0);
  kitDrawTriangle(x1, midY, x2, midY, midX, y2, downHover ? frame.paper : frame.ink, 0);
  int up = pressQuery(frame, upper, LeftSlot);
  if (up == PressDown || up == PressRepeat) value = value == kMaxSplit ? kMaxSplit : value + 1;
  int down = pressQuery(frame, lower, LeftSlot);
  // Stops at 0, and a negative value is brought back to 0 by a down step.
  if (down == PressDown || down == PressRepeat) value = value > 0 ? value - 1 : 0;
}
