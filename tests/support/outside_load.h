// How busy other programs keep the processors while a test watches timings:
// the processors' busy time from /proc/stat, less the time of this test
// process and every process it started (the program, the X server, the window
// manager), over the time since the object was made.
#pragma once

#include <string>

struct OutsideLoad {
  OutsideLoad();
  // Ends the watch.
  void finish();
  // Whether other programs kept at least half the processors busy (or the
  // system does not say): timings then say as much about them as about the
  // program under test.
  bool busy() const;
  // "other programs kept 1.70 of 2 processors busy", for messages.
  std::string said() const;

  // The processors other programs kept busy on average from the start to the
  // finish (0 when idle, up to the number of processors), or -1 where the
  // system does not say.
  double othersBusy = -1;

 private:
  long long busyTicks, totalTicks, ownTicks;
};
