// An image file read and decoded on a worker thread while frames go on. One
// read at a time: the next starts only once this one has been taken, so at
// most one decoded image waits beside the sheet.
#pragma once

#include <string>

#include "kit/kit.h"

struct FinishedRead {
  std::string path;
  bool decoded = false;
  KitDecodedImage image;  // the caller's once taken; empty when not decoded
};

// Starts reading path; only while no read is running.
void startBackgroundRead(const std::string& path);
// Started and not yet taken.
bool backgroundReadRunning();
// Finished and waiting to be taken.
bool backgroundReadFinished();
// The running read, waited for when it has not finished yet.
FinishedRead takeBackgroundRead();
// Waits for a running read and frees what it decoded.
void abandonBackgroundRead();
