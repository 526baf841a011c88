// The ways of writing an animation, chosen by the output's name.
#pragma once

#include <cstdio>
#include <string>

#include "export/export_frames.h"
#include "kit/status.h"

// A format writes a whole animation into one file, or each frame into a file of
// its own in a folder. The writers' reasons say what went wrong with the
// content; where it was being written is for the caller to say.
struct ExportFormat {
  const char* name;
  // One of the two is set.
  Status (*writeFile)(const ExportFrames& frames, std::FILE* file);
  Status (*writeFrame)(const ExportFrames& frames, int frame, std::FILE* file);
  // A note on how these frames are written, for standard error, or null.
  const char* (*note)(const ExportFrames& frames);
};

// The format of an output name: ".gif", ".webp", ".apng", ".png", or a folder
// when it ends in '/'. Null for any other name.
const ExportFormat* exportFormatFor(const std::string& out);

// Whether out names an atlas (.json): the sheet's cells named for game
// engines, written by the atlas export instead of a format.
bool isAtlasOutput(const std::string& out);
// Whether out names Godot's SpriteFrames (.tres), written by the Godot export.
bool isGodotOutput(const std::string& out);

// Frames no larger than a format allows (largestSide pixels a side), else the
// reason naming the format.
Status framesFit(const ExportFrames& frames, int largestSide, const char* format);

Status writeGif(const ExportFrames& frames, std::FILE* file);
const char* gifDelayNote(const ExportFrames& frames);
Status writeWebp(const ExportFrames& frames, std::FILE* file);
Status writePngStrip(const ExportFrames& frames, std::FILE* file);
Status writePngFrame(const ExportFrames& frames, int frame, std::FILE* file);
Status writeApng(const ExportFrames& frames, std::FILE* file);
