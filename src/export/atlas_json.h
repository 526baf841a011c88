// The atlas: a JSON text that game engines' loaders read as a sprite sheet
// with named animations. Phaser (load.aseprite, anims.createFromAseprite)
// takes the frames by number, their durations and meta.frameTags; PixiJS
// (Spritesheet) takes the same frames by key and the top-level animations.
// The sheet's pixels are not touched: the atlas names rectangles of it.
#pragma once

#include <string>
#include <vector>

#include "model/rect.h"

struct AtlasAnimation {
  std::string name;               // UTF-8; made unique by atlasJson
  std::vector<Rect> frames;  // the entries' cells in order, repeats kept; at least one
  int framesPerCell = 0;          // 60 Hz frames an entry held once shows
  bool once = false;              // plays once; else loops
  std::vector<int> holds;         // one per entry of frames; empty: each shows once
  bool pingPong = false;          // plays forward and back, without its ends twice
};

struct AtlasSheet {
  std::string image;  // the sheet's path from the atlas's folder, forward slashes
  int width = 0;
  int height = 0;
};

// Who wrote the atlas: meta.app and meta.version.
struct AtlasWriter {
  std::string app;
  std::string version;
};

// The atlas of the animations in this order, two-space indented, ending in a
// newline. Frames are numbered through the whole file, animation after
// animation; bytes that are not UTF-8 in a name or path become U+FFFD.
std::string atlasJson(const AtlasSheet& sheet, const std::vector<AtlasAnimation>& animations,
                      const AtlasWriter& writer);

// The names in order, a name met before getting " (2)", " (3)", ... (the first
// of these not taken yet).
std::vector<std::string> uniqueNames(const std::vector<std::string>& names);

// Each entry's duration in whole milliseconds when entry i shows holds[i] x
// framesPerCell 60 Hz frames, the rounding carried so that they add up to the
// whole length in milliseconds, rounded.
std::vector<int> entryDurations(const std::vector<int>& holds, int framesPerCell);
