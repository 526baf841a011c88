// The named animations of an export that names cells of the sheet rather than
// painting them (the atlas, Godot's SpriteFrames): one saved setup, every
// saved setup of the sheet's size, or a grid and its order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/export_source.h"
#include "kit/status.h"
#include "playback/animation.h"

struct AnimationsRequest {
  std::string out;
  std::string sheet;
  int setup = 0;           // a saved entry (1 = newest), or 0
  bool allSetups = false;  // every saved entry of the sheet's size
  GridRequest grid;        // else the grid and its order
  OrderRequest order;
  bool orderAll = false;  // every cell that shows something
  bool guess = false;     // the grid read from the sheet in place of grid
  std::string name;  // the grid's animation; empty: the sheet's file name without extension
  int framesPerCell = 0;
  bool once = false;
  bool pingPong = false;  // every animation forward and back
  // The picked transparent colour (0x00RRGGBB), when one is: the guess takes
  // it as background, and cells wholly of it show nothing.
  std::optional<std::uint32_t> transparent;
};

struct NamedAnimation {
  std::string name;  // UTF-8
  Animation animation;
};

// What saved entry k (1 = newest) is called, from its comment (empty when it
// has none) and the sheet's file name without extension.
using SetupNamer = std::string (*)(int k, const std::string& comment, const std::string& sheetStem);

// Loads the sheet into sheet and gathers the animations, in the list's order.
// A note for standard error (entries skipped for their size) goes to note. The
// caller releases the sheet, whatever the outcome.
Status loadSheetAnimations(const AnimationsRequest& request, SetupNamer nameSetup, ExportSheet& sheet,
                           std::vector<NamedAnimation>& animations, std::string& note);
