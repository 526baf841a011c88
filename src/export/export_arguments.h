// The export form of the command line, its operands and options as written.
#pragma once

// The export form's operands and options as written. Export reads the values
// itself: a value it cannot use is a problem with the input (exit 1), not a
// usage error; options that do not go together are (checkExportOptions).
struct ExportArguments {
  const char* out = nullptr;
  const char* sheet = nullptr;
  const char* setup = nullptr;
  const char* grid = nullptr;
  const char* cell = nullptr;    // with --grid: WxH
  const char* offset = nullptr;  // with --grid: X,Y
  const char* gap = nullptr;     // with --grid: X,Y
  const char* order = nullptr;
  const char* framesPerCell = nullptr;
  const char* transparent = nullptr;
  const char* background = nullptr;
  const char* scale = nullptr;
  const char* name = nullptr;   // an atlas's or Godot resource's animation from --grid
  const char* godot = nullptr;  // .tres: the engine's major version, 3 or 4
  bool allSetups = false;
  bool guess = false;  // the grid read from the sheet, in place of --grid
  bool once = false;
  bool pingPong = false;  // the order forward and back
};
