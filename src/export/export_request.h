// One export as the command line asks for it, read once from its options as
// written: the output and its format, where the animations come from, how they
// play and how the painted frames look. The animations' builder and every
// writer take it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/export_arguments.h"
#include "export/export_frames.h"
#include "export/export_source.h"
#include "export/godot_resource.h"
#include "kit/status.h"
#include "model/animation.h"

struct ExportFormat;

enum class AnimationSource {
  Grid,             // --grid and its options, with --order
  GuessedGrid,      // the grid read from the sheet's pixels, with --order
  SavedSetup,       // one saved entry
  EverySavedSetup,  // every saved entry of the sheet's size
};

struct ExportRequest {
  std::string out;
  std::string sheet;
  const ExportFormat* format = nullptr;  // chosen by out's name
  AnimationSource source = AnimationSource::Grid;
  int setup = 0;       // SavedSetup: the entry (1 = newest)
  GridRequest grid;    // Grid
  OrderRequest order;  // Grid and GuessedGrid
  // The grid's animation where cells are named; empty: the sheet's file name
  // without extension.
  std::string name;
  int framesPerCell = kStartingFramesPerCell;
  bool once = false;
  bool pingPong = false;  // every animation forward and back
  // The picked transparent colour (0x00RRGGBB), when one is: the guess takes
  // it as background, and cells wholly of it show nothing.
  std::optional<std::uint32_t> transparent;
  ExportLook look;
  GodotVersion godot = GodotVersion::Four;
};

// Whether the options go together, for the output's format; a failure is a
// usage error.
Status checkExportOptions(const ExportArguments& arguments);

// Reads the arguments into request, checking every value; a failure names the
// option, or the output when no format has its name.
Status readExportRequest(const ExportArguments& arguments, ExportRequest& request);
