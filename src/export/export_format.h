// The ways of writing an animation, chosen by the output's name.
#pragma once

#include <cstdio>
#include <string>

#include "export/export_frames.h"

struct ExportFormat {
  const char* name;
  int folder;  // 1: writes numbered files into a folder; 0: writes one file
  // Writes frames to path, a new empty file or folder. 0 done; 1 failed, with
  // message saying why.
  int (*write)(const ExportFrames& frames, const char* path, std::string& message);
};

// The format of an output name: ".gif", ".webp", ".png", or a folder when it
// ends in '/'. Null for any other name.
const ExportFormat* exportFormatFor(const std::string& out);

// What the writers share: frames no larger than a format allows (largestSide
// pixels a side), else false with message naming the format; and closing a
// written file, where a write that failed on the way (a full disk) shows.
// finishFile returns result, or 1 with message from errno when the file does
// not close cleanly after a good write.
bool framesFit(const ExportFrames& frames, int largestSide, const char* format, std::string& message);
int finishFile(std::FILE* file, int result, std::string& message);

int writeGif(const ExportFrames& frames, const char* path, std::string& message);
int writeWebp(const ExportFrames& frames, const char* path, std::string& message);
int writePngStrip(const ExportFrames& frames, const char* path, std::string& message);
int writePngFrames(const ExportFrames& frames, const char* path, std::string& message);
