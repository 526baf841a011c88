#pragma once

// Turns the kit's key and mouse button state into the hold counters.
int takeInputSnapshot();

// Whether the key of a scan code, or the mouse button of kLeftButtonSlot or
// kRightButtonSlot, went down this frame.
bool wentDown(int slot);
