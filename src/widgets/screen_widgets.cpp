/*
 * Connects the widgets, which take their input as parameters, to the shared app state. Each call
 * takes a fresh WidgetFrame from app, while results that outlast the call go back into anchorX,
 * lastTextWidth and armedLeft. clicked and draw place a button through the same helper, so its
 * click area and its box agree.
 */
#include "widgets/screen_widgets.h"

#include "model/app_state.h"

namespace {

// Where the button's text starts; a centred one's x goes to anchorX.
int placeButton(const Button& button) {
  // A button that is not centred leaves anchorX untouched.
  if (!button.centred) return button.left;
  centreText(button.left, button.right, button.tableText());
  return app.anchorX;
}

}  // namespace

WidgetFrame thisFrame() {
  WidgetFrame frame;
  frame.pointerX = app.mouseX;
  frame.pointerY = app.mouseY;
  frame.buttonHeld[LeftSlot] = app.keyCounters[kLeftButtonSlot];
  frame.buttonHeld[RightSlot] = app.keyCounters[kRightButtonSlot];
  frame.ink = app.fgColor;
  frame.paper = app.bgColor;
  return frame;
}

void centreText(int left, int right, const char* text) { app.anchorX = centredX(left, right, textWidth(text)); }

void centreTextFormatted(int left, int right, const char* text) {
  app.anchorX = centredX(left, right, formattedTextWidth(text));
}

int drawCentredText(int left, int right, const char* text, int y, KitColor color) {
  const int width = textWidth(text);
  app.anchorX = centredX(left, right, width);
  drawScreenText(app.anchorX, y, text, color);
  // The width of the text passed in, not of the counterpart that drawScreenText may show.
  return width;
}

bool clicked(const Button& button) {
  const int x = placeButton(button);
  app.lastTextWidth = formattedTextWidth(button.tableText());
  // armedLeft goes in by reference, since a press in one frame must be remembered until the
  // release in a later one.
  return buttonClicked(thisFrame(), x, button.y, app.lastTextWidth, button.id, app.armedLeft);
}

void draw(const Button& button) {
  const int x = placeButton(button);
  app.lastTextWidth = formattedTextWidth(button.tableText());
  drawButton(thisFrame(), button.tableText(), x, button.y, app.lastTextWidth);
}

bool areaClicked(Rect area, int id) { return trackClick(thisFrame(), area, id, app.armedLeft) == ClickFired; }
