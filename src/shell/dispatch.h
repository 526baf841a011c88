#pragma once

// Runs the current screen's logic, the background colour button and the drawing.
void dispatchFrame();
// The drawing pass of the screen now current.
void drawScreen();
