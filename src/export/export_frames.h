// The animation as export writes it: one frame per entry of the play order,
// each a cell of the sheet as the playback screen shows it.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "kit/status.h"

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
  int frameCount = 0;     // entries of the play order
  int framesPerCell = 0;  // 60 Hz frames each entry shows
  int once = 0;           // 1: plays once; 0: loops forever
  // The distinct cells of the order, width x height pixels 0xAARRGGBB each,
  // stride pixels from one row to the next; entry i shows picture
  // framePicture[i]. They are the sheet's own pixels when the look changes
  // nothing, else painted into a block of the frames' own.
  int pictureCount = 0;
  int stride = 0;
  const std::uint32_t* pictures[kMaxSequenceEntries] = {};
  int framePicture[kMaxSequenceEntries] = {};
  std::uint32_t* painted = nullptr;
};

// Fills frames from the cells and the play order in app. What it holds is
// freed by freeExportFrames.
Status buildExportFrames(const ExportLook& look, ExportFrames& frames);
void freeExportFrames(ExportFrames& frames);

inline const std::uint32_t* frameRow(const ExportFrames& frames, int frame, int y) {
  return frames.pictures[frames.framePicture[frame]] + static_cast<size_t>(y) * frames.stride;
}

// When entry (0-based) of an animation ends, each entry showing framesPerCell
// 60 Hz frames, in units of 1/unitsPerSecond s from the start, rounded to the
// nearest unit; the difference of two neighbours is an entry's delay, so
// rounding is carried and the whole length stays exact.
inline long long entryEnd(int entry, int framesPerCell, int unitsPerSecond) {
  const long long exact2 = 2LL * (entry + 1) * framesPerCell * unitsPerSecond;  // twice the end, in 1/60 units
  return (exact2 + 60) / 120;
}

inline long long frameEnd(const ExportFrames& frames, int frame, int unitsPerSecond) {
  return entryEnd(frame, frames.framesPerCell, unitsPerSecond);
}
