// Following the sheet's file: when its writer is done with it, the sheet is
// replaced by its new content with the cell setup kept.
#pragma once

struct FollowOptions {
  // The frame that starts a reload waits for its read (a replay, exact frame
  // for frame); otherwise frames go on with the old sheet while it is read.
  bool framesWaitForReads = false;
  // Saves are heard from the kit's file watch where it has one; without it
  // (or false) a change is taken once the file has stayed the same a while.
  bool watchForSaves = true;
};

// Turns following on for this run (--follow); the program then also keeps
// running while another window is active.
void startFollowing(const FollowOptions& options);
// At the program's end: a read still running is waited for, the watch ends.
void stopFollowing();
// Once per frame, before the screen logic: looks at the file, takes in a
// finished read and starts one when the file is ready to be taken.
void followFrame();
// Whether the file has changed from what was last taken or tried.
bool followPending();
// After the screen's drawing: the red line saying why the file was not taken,
// until the screen changes.
void drawFollowMessage();
