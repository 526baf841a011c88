#include "widgets/number_field.h"

#include "kit/kit.h"
#include "model/app_state.h"
#include "model/input_snapshot.h"
#include "texts/screen_texts.h"

namespace {

// The keys of digits 0 to 9: the main row, then the keypad.
constexpr int kMainRowKeys[10] = {KitKey0, KitKey1, KitKey2, KitKey3, KitKey4,
                                  KitKey5, KitKey6, KitKey7, KitKey8, KitKey9};
constexpr int kKeypadKeys[10] = {KitKeyPad0, KitKeyPad1, KitKeyPad2, KitKeyPad3, KitKeyPad4,
                                 KitKeyPad5, KitKeyPad6, KitKeyPad7, KitKeyPad8, KitKeyPad9};

}  // namespace

int readTypedDigit() {
  for (int digit = 0; digit <= 9; ++digit) {
    if (wentDown(kMainRowKeys[digit]) || wentDown(kKeypadKeys[digit])) {
      app.typedDigit = digit;
      return 1;
    }
  }
  app.typedDigit = -1;
  return 0;
}

bool eraseKeyHeld() { return app.keyCounters[KitKeyBackspace] != 0 || app.keyCounters[KitKeyDelete] != 0; }

int caretColumn(int base) { return (app.caretX - base) / 9; }

int powerOfTen(int k) {
  int result = 1;
  while (k-- > 0) result *= 10;
  return result;
}

int lowDigits(int n, int k) { return n % powerOfTen(k); }

namespace {

// n without the digit that has `right` digits to its right.
int withoutDigit(int n, int right) { return n / powerOfTen(right + 1) * powerOfTen(right) + lowDigits(n, right); }

int digitCount(int n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// A number of four digits or more (a cell size that the counts give on a large
// sheet) takes no more digits; a digit either side of the caret is deleted as
// in a shorter one. The caret has 4 - c digits to its right.
int editLongNumber(int n, int c, EditKind kind) {
  const int right = 4 - c;
  if (kind == deleteLeft && right >= 0 && right < digitCount(n)) return withoutDigit(n, right);
  if (kind == deleteRight && right >= 1 && right <= digitCount(n)) return withoutDigit(n, right - 1);
  return n;
}

}  // namespace

int editNumber(int n, int base, EditKind kind) {
  const int c = caretColumn(base);
  if (n > 999) return editLongNumber(n, c, kind);
  const int d = app.typedDigit;
  switch (kind) {
    case insertDigit:
      if (n == 0) return d;
      if (n <= 9) return c == 4 ? 10 * n + d : c == 3 ? 10 * d + n : n;
      if (n <= 99) {
        if (c == 4) return 10 * n + d;
        if (c == 3) return 100 * (n / 10) + 10 * d + lowDigits(n, 1);
        if (c == 2) return 100 * d + n;
        return n;
      }
      return n;
    case deleteLeft:
      if (n <= 9) return c == 4 ? 0 : n;
      if (n <= 99) return c == 4 ? n / 10 : c == 3 ? lowDigits(n, 1) : n;
      if (c == 4) return n / 10;
      if (c == 3) return 10 * (n / 100) + lowDigits(n, 1);
      if (c == 2) return lowDigits(n, 2);
      return n;
    case deleteRight:
      if (n <= 9) return 0;
      if (n <= 99) return c == 3 ? n / 10 : c == 2 ? lowDigits(n, 1) : n;
      if (c == 3) return n / 10;
      if (c == 2) return 10 * (n / 100) + lowDigits(n, 1);
      if (c == 1) return lowDigits(n, 2);
      return n;
  }
  return n;
}

void fitCaret(int n, int base) {
  const int width = kitFormatTextWidth(fixedTexts.number, n);
  if (base + 36 - app.caretX > width) app.caretX = base + 36 - width;
}
