// SDL's keys as the kit knows them: DirectInput keyboard scan codes, the
// keyboard's state as a frame sees it, and the editing keys of the one-line
// text input.
#pragma once

#include <SDL2/SDL_scancode.h>

// The DirectInput scan code of an SDL key; 0 for keys without one.
int directInputCode(SDL_Scancode scancode);

// A key pressed: the active text input hears it when it edits (Backspace,
// Delete, Left, Right, Enter, Escape).
void editTextInputWithKey(SDL_Scancode scancode);

// Forgets the presses seen so far; called as a window backend starts.
void startKeyboard();
// A key pressed: until the next frame reads the keyboard it counts as down,
// so a quick tap between two frames is still seen.
void noteKeyPressed(SDL_Scancode scancode);
// The keys down now or pressed since the last read, by DirectInput scan code.
void readKeyboard(char (&keys)[256]);
