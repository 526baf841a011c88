// What following the sheet's file keeps between frames (part of AppState;
// sheet/follow.cpp does the following).
#pragma once

#include <string>

#include "kit/files.h"

// The red line saying why the followed file was not taken.
enum FollowMessage : int {
  FollowNoMessage = 0,
  FollowSizeDiffers = 1,
  FollowUnreadable = 2,
  FollowMissing = 3,
};

struct FollowState {
  int active = 0;
  bool framesWaitForReads = false;  // a replay: the frame that starts a read waits for it
  bool watchForSaves = false;       // completions are heard from the kit's file watch
  std::string path;  // the sheet's file (UTF-8); empty until a sheet is taken
  int reloads = 0;
  FollowMessage message = FollowNoMessage;
  int messageScreen = 0;  // the screen the line belongs to
  int differingSizeX = 0;
  int differingSizeY = 0;
  FileStamp seen;         // the file at the last look
  FileStamp taken;        // the file as last taken or reported
  int steadyFrames = 0;   // frames in a row in which `seen` did not change
  FileStamp completed;    // the file as it stood when its writer was last heard done with it
  FileStamp undecodable;  // the file as a read found it not an image, until that is reported
  FileStamp reading;      // the file as the running read began
  // A writer was heard done with the file after the running read began: what
  // it read may be older than the file, whatever the stamp says (a clock of
  // whole seconds leaves a same-size rewrite's stamp as it was).
  bool readOvertaken = false;
};
