/*
 * Measures texts and draws their counterparts in the chosen language without shifting the layout.
 * Positions are computed from the Japanese text; the counterpart is then centred in the width that
 * text would take.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "texts/screen_texts.h"
#include "widgets/widgets.h"

namespace {

// Draws shown centred in the span measured would take from x.
void drawInPlaceOf(int x, int y, const char* measured, const char* shown, KitColor color) {
  // With x 20, measured 100 wide and shown 60 wide, drawing starts at 40; a wider counterpart
  // starts left of x.
  kitDrawText(x + (textWidth(measured) - textWidth(shown)) / 2, y, shown, color);
}

}  // namespace

int textWidth(const char* text) { return kitTextWidth(text, static_cast<int>(std::strlen(text))); }

int formattedTextWidth(const char* text) { return kitFormatTextWidth(fixedTexts.plain, text); }

int centredX(int left, int right, int width) { return left + (right - left) / 2 - width / 2; }

void drawScreenText(int x, int y, const char* text, KitColor color) {
  drawInPlaceOf(x, y, text, shownText(text), color);
}

void drawScreenFormatText(int x, int y, KitColor color, const char* format, ...) {
  char measured[256];
  char shown[256];
  va_list args;
  va_start(args, format);
  va_list shownArgs;
  // The first vsnprintf uses up args, so the second needs its own copy. Both formats must take the
  // same arguments in the same order.
  va_copy(shownArgs, args);
  std::vsnprintf(measured, sizeof measured, format, args);
  std::vsnprintf(shown, sizeof shown, shownText(format), shownArgs);
  va_end(shownArgs);
  va_end(args);
  drawInPlaceOf(x, y, measured, shown, color);
}
