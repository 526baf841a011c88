#include "export/export_command.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "export/atlas_export.h"
#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "export/godot_export.h"
#include "kit/kit.h"
#include "kit/whole_number.h"
#include "playback/animation.h"

namespace {

int failure(const std::string& message) {
  std::fprintf(stderr, "kavrin: %s\n", message.c_str());
  return 1;
}

// Whole numbers separated by the single character separator, each from low to high.
bool parseList(std::string_view text, char separator, int low, int high, std::vector<int>& values) {
  values.clear();
  for (;;) {
    const size_t end = text.find(separator);
    int value = 0;
    if (!parseWholeNumber(text.substr(0, end), low, high, value)) return false;
    values.push_back(value);
    if (end == std::string_view::npos) return true;
    text.remove_prefix(end + 1);
  }
}

struct ExportSettings {
  int setup = 0;
  GridRequest grid;
  OrderRequest order;
  bool orderAll = false;  // every cell that shows something
  bool guess = false;     // the grid read from the sheet
  int framesPerCell = kStartingFramesPerCell;
  int transparent[3] = {-1, -1, -1};
  bool pingPong = false;
  ExportLook look;
  GodotVersion godot = GodotVersion::Four;
};

// --order's entries: cell numbers, each with an optional ":H", its hold.
bool parseOrder(std::string_view text, OrderRequest& order) {
  std::vector<int>& cells = order.cells;
  std::vector<int>& holds = order.holds;
  std::vector<std::string_view> entries;
  for (;;) {
    const size_t end = text.find(',');
    entries.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  cells.clear();
  holds.clear();
  for (std::string_view entry : entries) {
    const size_t colon = entry.find(':');
    int cell = 0, hold = 1;
    if (!parseWholeNumber(entry.substr(0, colon), 0, INT_MAX, cell)) return false;
    if (colon != std::string_view::npos &&
        !parseWholeNumber(entry.substr(colon + 1), kShortestHold, kLongestHold, hold)) {
      return false;
    }
    cells.push_back(cell);
    holds.push_back(hold);
  }
  return true;
}

Status refuseValue(const char* option, const char* value, const char* needed) {
  return Status::failure(std::string(option) + " " + value + ": " + needed);
}

// Two whole numbers of 0 to high parted by separator, into first and second.
bool readPair(const char* text, char separator, int high, int& first, int& second) {
  std::vector<int> values;
  if (!parseList(text, separator, 0, high, values) || values.size() != 2) return false;
  first = values[0];
  second = values[1];
  return true;
}

// --grid and the options that go with it.
Status readGrid(const ExportArguments& arguments, GridRequest& request) {
  GridGeometry& grid = request.geometry;
  request.written = std::string("--grid ") + arguments.grid;
  if (!readPair(arguments.grid, 'x', INT_MAX, grid.cols, grid.rows)) {
    return refuseValue("--grid", arguments.grid, "COLSxROWS is needed, as 4x2");
  }
  if (arguments.cell) {
    if (!readPair(arguments.cell, 'x', INT_MAX, grid.cellWidth, grid.cellHeight)) {
      return refuseValue("--cell", arguments.cell, "WxH in pixels is needed, as 32x32");
    }
    request.sizeGiven = true;
    request.written += std::string(" --cell ") + arguments.cell;
  }
  if (arguments.offset) {
    if (!readPair(arguments.offset, ',', INT_MAX, grid.offsetX, grid.offsetY)) {
      return refuseValue("--offset", arguments.offset, "X,Y in pixels from 0 is needed, as 1,1");
    }
    request.written += std::string(" --offset ") + arguments.offset;
  }
  if (arguments.gap) {
    if (!readPair(arguments.gap, ',', INT_MAX, grid.gapX, grid.gapY)) {
      return refuseValue("--gap", arguments.gap, "X,Y in pixels from 0 is needed, as 1,1");
    }
    request.written += std::string(" --gap ") + arguments.gap;
  }
  return Status::success();
}

// Checks every option's value; a failure names the option.
Status readValues(const ExportArguments& arguments, ExportSettings& settings) {
  const auto refuse = refuseValue;
  if (arguments.setup && !parseWholeNumber(arguments.setup, 1, INT_MAX, settings.setup)) {
    return refuse("--setup", arguments.setup, "an entry number from 1 is needed");
  }
  settings.guess = arguments.guess;
  if (arguments.grid || arguments.guess) {
    if (arguments.grid) {
      if (const Status read = readGrid(arguments, settings.grid); !read.ok()) return read;
    }
    settings.orderAll = std::string_view(arguments.order) == "all";
    if (!settings.orderAll && !parseOrder(arguments.order, settings.order)) {
      return refuse("--order", arguments.order,
                    "cell numbers separated by commas, each with :H for a hold of 1 to 9 if held, or all, are needed");
    }
    if (settings.order.cells.size() > static_cast<size_t>(kMaxSequenceEntries)) {
      return refuse("--order", arguments.order, "at most 108 entries are played");
    }
  }
  settings.pingPong = arguments.pingPong;
  if (arguments.framesPerCell && !parseWholeNumber(arguments.framesPerCell, 1, 60, settings.framesPerCell)) {
    return refuse("--frames-per-cell", arguments.framesPerCell, "1 to 60 is needed");
  }
  if (arguments.transparent) {
    std::vector<int> colour;
    if (!parseList(arguments.transparent, ',', 0, 255, colour) || colour.size() != 3) {
      return refuse("--transparent", arguments.transparent, "R,G,B of 0 to 255 each is needed");
    }
    for (int i = 0; i < 3; ++i) settings.transparent[i] = colour[i];
    settings.look.keyTransparent = 1;
  }
  if (arguments.godot) {
    const std::string version = arguments.godot;
    if (version == "3") {
      settings.godot = GodotVersion::Three;
    } else if (version != "4") {
      return refuse("--godot", arguments.godot, "3 or 4 is needed");
    }
  }
  if (arguments.scale && !parseWholeNumber(arguments.scale, 1, 16, settings.look.scale)) {
    return refuse("--scale", arguments.scale, "1 to 16 is needed");
  }
  if (arguments.background) {
    const std::string background = arguments.background;
    if (background == "black") {
      settings.look.background = ExportBackground::Black;
    } else if (background == "white") {
      settings.look.background = ExportBackground::White;
    } else if (background != "none") {
      return refuse("--background", arguments.background, "none, black or white is needed");
    }
  }
  return Status::success();
}

// The --transparent colour, when one is given.
std::optional<std::uint32_t> keyedColour(const ExportSettings& settings) {
  if (!settings.look.keyTransparent) return std::nullopt;
  return kitColor(settings.transparent[0], settings.transparent[1], settings.transparent[2]);
}

// The animation the arguments describe, of sheet.
Status describedAnimation(const ExportSettings& settings, const SheetPixels& sheet, bool once, Animation& animation) {
  Status result = Status::success();
  if (settings.setup) {
    SavedEntry saved;
    result = useSavedSetup(settings.setup, sheet, saved);
    animation = saved.animation;
  } else if (settings.guess) {
    result = useGuessedGrid(settings.order, keyedColour(settings), sheet, animation);
  } else {
    result = useGrid(settings.grid, settings.order, sheet, animation);
  }
  if (result.ok() && settings.orderAll) result = orderShownCells(sheet, settings.look.keyTransparent != 0, animation);
  animation.framesPerCell = settings.framesPerCell;
  animation.once = once;
  if (settings.pingPong) animation.pingPong = true;
  return result;
}

int exportAnimation(const ExportFormat& format, const std::string& out, const std::string& sheet,
                    const ExportSettings& settings, bool once) {
  ExportSheet loaded;
  Status result = loadExportSheet(sheet, keyedColour(settings), loaded);
  Animation animation;
  if (result.ok()) result = describedAnimation(settings, loaded.pixels(), once, animation);
  if (result.ok()) result = writeAnimationOutput(format, settings.look, animation, loaded.pixels(), out);
  releaseExportSheet(loaded);
  return result.ok() ? 0 : failure(result.reason());
}

// The atlas or Godot's SpriteFrames: the sheet's cells named, not painted.
int exportNamedCells(const ExportArguments& arguments, const ExportSettings& settings) {
  AnimationsRequest request;
  request.out = arguments.out;
  request.sheet = arguments.sheet;
  request.setup = settings.setup;
  request.allSetups = arguments.allSetups;
  request.grid = settings.grid;
  request.order = settings.order;
  request.orderAll = settings.orderAll;
  request.guess = settings.guess;
  if (arguments.name) request.name = arguments.name;
  request.framesPerCell = settings.framesPerCell;
  request.once = arguments.once;
  request.pingPong = settings.pingPong;
  request.transparent = keyedColour(settings);
  std::string note;
  const Status written =
      isGodotOutput(request.out) ? exportGodot(request, settings.godot, note) : exportAtlas(request, note);
  if (!written.ok()) return failure(written.reason());
  if (!note.empty()) std::fprintf(stderr, "kavrin: note: %s\n", note.c_str());
  return 0;
}

}  // namespace

int runExport(const ExportArguments& arguments) {
  const std::string out = arguments.out;
  const ExportFormat* format = exportFormatFor(out);
  const bool namedCells = isAtlasOutput(out) || isGodotOutput(out);
  if (!format && !namedCells) {
    return failure(out +
                   ": the output must end in .gif, .webp, .apng, .png, .json (an atlas), .tres (Godot's"
                   " SpriteFrames) or / (a folder of frames)");
  }
  ExportSettings settings;
  if (const Status read = readValues(arguments, settings); !read.ok()) return failure(read.reason());
  if (namedCells) return exportNamedCells(arguments, settings);
  return exportAnimation(*format, out, arguments.sheet, settings, arguments.once);
}
