// Start-up, one pass of the main loop, and shutdown.
#pragma once

// -1 when the kit (window, font) cannot start.
int programStart();
// Runs one frame; 1 once the loop has ended (Escape, window closed, clear failed).
int loopPass();
// Frees everything and ends the kit; the program's exit code.
int programShutdown();
