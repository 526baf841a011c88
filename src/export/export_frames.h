// The animation as export writes it: one frame per step of the play order
// (model/play_clock.h), each a cell of the sheet as the playback screen
// shows it. A held entry is one frame that shows for its whole time; a
// ping-pong order is spelled out, 1 2 3 4 3 2.
#pragma once

#include <cstdint>

#include "export/played_steps.h"
#include "kit/status.h"
#include "model/animation.h"
#include "model/sheet_pixels.h"

enum class ExportBackground { None, Black, White };

// How the cells are to look in the written frames.
struct ExportLook {
  int keyTransparent = 0;  // 1: pixels of the graphics' transparent colour become transparent
  ExportBackground background = ExportBackground::None;
  int scale = 1;
};

struct ExportFrames {
  int width = 0;  // one frame, scaled
  int height = 0;
  int frameCount = 0;  // frames written: the steps of one run through the order
  int shownTicks[kMaxPlayedSteps] = {};  // frame i shows shownTicks[i] 60 Hz frames
  int once = 0;        // 1: plays once; 0: loops forever
  // The distinct cells of the order, width x height pixels 0xAARRGGBB each,
  // stride pixels from one row to the next; frame i shows picture
  // framePicture[i]. They are the sheet's own pixels when the look changes
  // nothing, else painted into a block of the frames' own.
  int pictureCount = 0;
  int stride = 0;
  const std::uint32_t* pictures[kMaxSequenceEntries] = {};
  int framePicture[kMaxPlayedSteps] = {};
  std::uint32_t* painted = nullptr;
};

// Fills frames with animation's cells of sheet, as they play. What it holds is
// freed by freeExportFrames.
Status buildExportFrames(const Animation& animation, const SheetPixels& sheet, const ExportLook& look,
                         ExportFrames& frames);
void freeExportFrames(ExportFrames& frames);

inline const std::uint32_t* frameRow(const ExportFrames& frames, int frame, int y) {
  return frames.pictures[frames.framePicture[frame]] + static_cast<size_t>(y) * frames.stride;
}

// A time of ticks of the 60 Hz clock in units of 1/unitsPerSecond s, rounded
// to the nearest unit (halves up). Taken at the ends of frames from the start,
// the difference of two neighbours is a frame's delay: the rounding is carried
// and the whole length stays exact.
inline long long ticksInUnits(long long ticks, int unitsPerSecond) {
  return (2 * ticks * unitsPerSecond + 60) / 120;
}

// The 60 Hz ticks frame shows.
inline int frameTicks(const ExportFrames& frames, int frame) { return frames.shownTicks[frame]; }

// When frame (0-based) ends, from the start of the animation, in units of
// 1/unitsPerSecond s: every writer takes its frames' times from here.
inline long long frameEnd(const ExportFrames& frames, int frame, int unitsPerSecond) {
  long long ticks = 0;
  for (int i = 0; i <= frame; ++i) ticks += frameTicks(frames, i);
  return ticksInUnits(ticks, unitsPerSecond);
}
