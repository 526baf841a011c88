// Start-up, one pass of the main loop, and shutdown.
#pragma once

// -1 when the kit (window, font) cannot start.
int programStart();
// The main loop's rule. A tick is one step of the program's 60 Hz clock:
// clear, input snapshot, logic and drawing. loopPass runs one tick between
// processing messages and flipping (one replay frame); windowPass, once per
// display refresh, runs the ticks the clock owes (exactly one on a 60 Hz
// display), after processing messages once when there are any, and flips. Both are 1 once the loop has ended
// (Escape, window closed, clear failed).
int loopPass();
int windowPass();
// Frees everything and ends the kit; the program's exit code.
int programShutdown();
