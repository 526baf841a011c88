// SDL's input events as the kit knows them, for both window backends (the
// desktop's window and the page's canvas): keys by DirectInput scan code, the
// two mouse buttons, the wheel and the one-line text input's typing.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>
#include <SDL2/SDL_stdinc.h>

// Forgets the presses seen so far; called as a window backend starts.
void startInput();
// The start of a frame's message processing: wheel turns that the frame before
// did not take are dropped.
void beginInputMessages();
// What an event means for the keys, the buttons, the wheel, the text input and
// a quit; the backend handles the rest (drops, the window's own events). The
// window losing the focus releases what is held.
void takeInputEvent(const SDL_Event& event);
// A key pressed, counted as down until the next frame reads the keyboard:
// for a backend that answers only some keys while the program waits.
void noteKeyPressed(SDL_Scancode scancode);
// Keys and buttons held now count as released: the window or the canvas lost
// the focus, and their releases go elsewhere. A button held now counts again
// once it has been let go and pressed anew.
void releaseHeldInput();
// The keys and the mouse buttons as this frame sees them, into the kit's
// input: those down now (sdlButtons: SDL's mouse button state) or pressed
// since the last frame, so a quick tap between two frames is still seen.
void readKeysAndButtons(Uint32 sdlButtons);
