// Following the sheet's file: when it changes on disk and has settled, the
// sheet is replaced by its new content with the cell setup kept.
#pragma once

// Turns following on for this run (--follow); the program then also keeps
// running while another window is active.
void startFollowing();
// Once per frame, before the screen logic: looks at the file and reloads it
// once it has settled and the screen can take it.
void followFrame();
// Whether the file has changed from what was last taken or tried.
bool followPending();
// After the screen's drawing: the red line saying why the file was not taken,
// until the screen changes.
void drawFollowMessage();
