// The widgets as the screens use them: on this frame's pointer, mouse buttons
// and colours, leaving in AppState what they leave for the screens and the
// state dump: where a centred text starts (anchorX), the width of a button's
// text (lastTextWidth) and the button a press armed (armedLeft).
#pragma once

#include "kit/kit.h"
#include "model/rect.h"
#include "widgets/widgets.h"

// What the widgets read of this frame.
WidgetFrame thisFrame();

// Both leave the x at which text starts centred in [left, right) in anchorX;
// the formatted form measures the text as buttons do.
void centreText(int left, int right, const char* text);
void centreTextFormatted(int left, int right, const char* text);
// Draws text centred in [left, right) at y (anchorX as centreText leaves it);
// its width.
int drawCentredText(int left, int right, const char* text, int y, KitColor color);

// A button's click and its drawing, at the one place its record gives: a
// centred button leaves its x in anchorX, and both leave its text's width in
// lastTextWidth.
bool clicked(const Button& button);
void draw(const Button& button);
// Whether an area that draws no button of its own (a row of a list) was clicked.
bool areaClicked(Rect area, int id);
