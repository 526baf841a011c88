// The ways of writing an animation, chosen by the output's name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "export/export_frames.h"
#include "kit/status.h"
#include "model/sheet_pixels.h"

struct ExportRequest;
struct NamedAnimation;

// What a format makes of the sheet's cells: frames painted from them, or a
// text naming them as rectangles of the sheet for game engines.
enum class ExportKind { Painted, Atlas, GodotSpriteFrames };

// What saved entry k (1 = newest) is called, from its comment (empty when it
// has none) and the sheet's file name without extension.
using SetupNamer = std::string (*)(int k, const std::string& comment, const std::string& sheetStem);

// A painted format writes one animation into one file (writeFile), or each
// frame into a file of its own in a folder (writeFrame); a format that names
// cells writes every animation of the request (writeNamedCells). The writers'
// reasons say what went wrong with the content; where it was being written is
// for the caller to say.
struct ExportFormat {
  const char* name;  // how the output's name ends
  ExportKind kind;
  Status (*writeFile)(const ExportFrames& frames, std::FILE* file);
  Status (*writeFrame)(const ExportFrames& frames, int frame, std::FILE* file);
  // A note on how these frames are written, for standard error, or null.
  const char* (*note)(const ExportFrames& frames);
  Status (*writeNamedCells)(const ExportRequest& request, const SheetPixels& sheet,
                            const std::vector<NamedAnimation>& animations);
  // Where cells are named, what a saved entry is called; null elsewhere.
  SetupNamer nameSetup;
};

// The format of an output name: ".gif", ".webp", ".apng", ".png", ".json" (an
// atlas), ".tres" (Godot's SpriteFrames), or a folder of frames when it ends in
// '/'. Null for any other name.
const ExportFormat* exportFormatFor(const std::string& out);

// Frames no larger than a format allows (largestSide pixels a side), else the
// reason naming the format.
Status framesFit(const ExportFrames& frames, int largestSide, const char* format);

Status writeGif(const ExportFrames& frames, std::FILE* file);
const char* gifDelayNote(const ExportFrames& frames);
Status writeWebp(const ExportFrames& frames, std::FILE* file);
Status writePngStrip(const ExportFrames& frames, std::FILE* file);
Status writePngFrame(const ExportFrames& frames, int frame, std::FILE* file);
Status writeApng(const ExportFrames& frames, std::FILE* file);
