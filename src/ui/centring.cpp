/*
 * Works out the x that centres a text in a span and hands it over in app.anchorX, which
 * drawCentredText reads straight after centreText.
 */
#include <cstring>

#include "app/app_state.h"
#include "kit/kit.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

void centreText(int left, int right, const char* text) {
  int width = kitTextWidth(text, static_cast<int>(std::strlen(text)));
  // Each half is truncated separately: span 0 to 101 and width 51 give 50 - 25 = 25.
  app.anchorX = left + (right - left) / 2 - width / 2;
}

void centreTextFormatted(int left, int right, const char* text) {
  int width = kitFormatTextWidth(fixedTexts.plain, text);
  app.anchorX = left + (right - left) / 2 - width / 2;
}

int drawCentredText(int left, int right, const char* text, int y, KitColor color) {
  centreText(left, right, text);
  kitDrawText(app.anchorX, y, text, color);
  return kitTextWidth(text, static_cast<int>(std::strlen(text)));
}
