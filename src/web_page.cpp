// What the web page around the canvas asks of the running program (web/page.js
// calls these by name): the state it shows, and a list file offered to take
// the place of the stored one, and a file dropped while the animation plays.
// Linked into the web build only.
#include <string>

#include "app/app_state.h"
#include "app/state_dump.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "playback/playback_screens.h"
#include "playback/setup_list.h"

// The state after the last frame, as a replay's `state` prints it: the page
// turns its export buttons on while a setup plays, and exports what it shows.
extern "C" const char* kavrinState() {
  static std::string line;
  line = stateDumpLine(0);
  return line.c_str();
}

// Takes the list file the page wrote at path (in the working folder) as the
// saved-setup list, only when it reads as one; otherwise it is removed and the
// stored list stays as it was. 0 taken, 1 refused.
extern "C" int kavrinTakeList(const char* path) {
  if (!checkSetupListFile(path).ok() || !renameFile(path, kSetupListFileName).ok()) {
    static_cast<void>(removeFile(path));
    return 1;
  }
  // The load screen shows the new list's entries from now on.
  static_cast<void>(readSetupList());
  return 0;
}

// A page cannot follow the sheet's file: a newer version is dropped on the
// canvas instead. Dropped while the animation plays, it goes to the
// replacement screen, which takes it (or says why not) as it takes any file
// dropped there. 1 when the replacement screen now waits for the drop.
extern "C" int kavrinOpenReplacement() {
  if (app.screen != PlaybackScreen) return 0;
  openReplacementScreen(app.sequence);
  kitAcceptDrops(1);
  return 1;
}
