// DirectInput keyboard scan codes of SDL's keys; 0 for keys without one.
#pragma once

#include <SDL2/SDL_scancode.h>

int directInputCode(SDL_Scancode scancode);
