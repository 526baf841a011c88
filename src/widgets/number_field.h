// The rules of the split screen's number fields: digits typed at a caret that
// stands between digits 9 pixels apart, the number's last digit ending at base + 36.
#pragma once

enum EditKind { insertDigit, deleteLeft, deleteRight };

// 1 when a digit key (main row or keypad) went down this frame; sets typedDigit.
int readTypedDigit();
// True while Backspace or Delete is held.
bool eraseKeyHeld();
int caretColumn(int base);
int powerOfTen(int k);
int lowDigits(int n, int k);
int editNumber(int n, int base, EditKind kind);
// Moves the caret right onto the left edge of n's text if it lies left of it.
void fitCaret(int n, int base);
