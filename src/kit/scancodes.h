// SDL's keys as the kit knows them: DirectInput keyboard scan codes, and the
// editing keys of the one-line text input.
#pragma once

#include <SDL2/SDL_scancode.h>

// The DirectInput scan code of an SDL key; 0 for keys without one.
int directInputCode(SDL_Scancode scancode);

// A key pressed: the active text input hears it when it edits (Backspace,
// Delete, Left, Right, Enter, Escape).
void editTextInputWithKey(SDL_Scancode scancode);
