/*
 * Checks the export options and reads them into an ExportRequest, in two stages.
 * checkExportOptions looks at which options are present and whether they go together, without
 * reading their values; readExportRequest then finds the format and parses each value. The second
 * stage relies on the first: it takes --order as given whenever --grid or --guess is. Options left
 * out keep the defaults the request came with, and a refused value ends the reading with a reason,
 * leaving the request partly filled.
 */
#include "export/export_request.h"

#include <climits>
#include <string_view>
#include <vector>

#include "export/export_format.h"
#include "kit/kit.h"
#include "kit/whole_number.h"

namespace {

// Whole numbers separated by the single character separator, each from low to
// high.
bool parseList(std::string_view text, char separator, int low, int high, std::vector<int>& values) {
  // Cuts off one piece a round until no separator is left, so "255,0,255" gives three values. The
  // caller checks how many came. After a failure values holds the pieces read before the bad one.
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

// --order's entries: cell numbers, each with an optional ":H", its hold.
bool parseOrder(std::string_view text, OrderRequest& order) {
  // The text is first split at the commas, then each entry at its colon. "3,4:2,3" gives cells 3,
  // 4, 3 and holds 1, 2, 1; the two lists stay the same length. Whether the sheet has such a cell
  // is not checked here.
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
    // A hold is read only when there is a colon; otherwise the entry keeps the hold of 1 set
    // above.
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
  // first and second are written only once both numbers are good, so a refused pair leaves them as
  // they were.
  if (!parseList(text, separator, 0, high, values) || values.size() != 2) return false;
  first = values[0];
  second = values[1];
  return true;
}

// --grid and the options that go with it.
Status readGrid(const ExportArguments& arguments, GridRequest& request) {
  GridGeometry& grid = request.geometry;
  // Builds the grid options up again as the user wrote them, each added once its value has been
  // accepted, for example "--grid 4x2 --cell 32x32".
  request.written = std::string("--grid ") + arguments.grid;
  if (!readPair(arguments.grid, 'x', INT_MAX, grid.cols, grid.rows)) {
    return refuseValue("--grid", arguments.grid, "COLSxROWS is needed, as 4x2");
  }
  if (arguments.cell) {
    if (!readPair(arguments.cell, 'x', INT_MAX, grid.cellWidth, grid.cellHeight)) {
      return refuseValue("--cell", arguments.cell, "WxH in pixels is needed, as 32x32");
    }
    // Records that the cell size came from the user; without --cell the geometry's cell size is
    // left as it was.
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

AnimationSource sourceOf(const ExportArguments& arguments) {
  // The order of these tests decides only if several sources are given, which checkExportOptions
  // refuses. Grid is what remains when no other source is named.
  if (arguments.setup) return AnimationSource::SavedSetup;
  if (arguments.allSetups) return AnimationSource::EverySavedSetup;
  return arguments.guess ? AnimationSource::GuessedGrid : AnimationSource::Grid;
}

// Checks every option's value; a failure names the option.
Status readValues(const ExportArguments& arguments, ExportRequest& request) {
  request.source = sourceOf(arguments);
  // Here and below the null test comes first, so an option left out is never parsed and its field
  // keeps its default.
  if (arguments.setup && !parseWholeNumber(arguments.setup, 1, INT_MAX, request.setup)) {
    return refuseValue("--setup", arguments.setup, "an entry number from 1 is needed");
  }
  if (arguments.grid || arguments.guess) {
    if (arguments.grid) {
      if (const Status read = readGrid(arguments, request.grid); !read.ok()) return read;
    }
    OrderRequest& order = request.order;
    // --order must not be null here, as a string_view cannot be built from a null pointer;
    // checkExportOptions makes sure of it. For "all" nothing is parsed and cells and holds stay as
    // they were.
    order.everyShownCell = std::string_view(arguments.order) == "all";
    if (!order.everyShownCell && !parseOrder(arguments.order, order)) {
      return refuseValue("--order", arguments.order,
                         "cell numbers separated by commas, each with :H for a hold of 1 to 9 if held, or all, "
                         "are needed");
    }
    // Counts the entries as written, before --ping-pong adds the way back. buildExportFrames keeps
    // its distinct cells in arrays of kMaxSequenceEntries. The message spells the limit out, so
    // the two must change together.
    if (order.cells.size() > static_cast<size_t>(kMaxSequenceEntries)) {
      return refuseValue("--order", arguments.order, "at most 108 entries are played");
    }
  }
  request.pingPong = arguments.pingPong;
  if (arguments.framesPerCell && !parseWholeNumber(arguments.framesPerCell, 1, 60, request.framesPerCell)) {
    return refuseValue("--frames-per-cell", arguments.framesPerCell, "1 to 60 is needed");
  }
  if (arguments.transparent) {
    std::vector<int> colour;
    if (!parseList(arguments.transparent, ',', 0, 255, colour) || colour.size() != 3) {
      return refuseValue("--transparent", arguments.transparent, "R,G,B of 0 to 255 each is needed");
    }
    request.transparent = kitColor(colour[0], colour[1], colour[2]);
    // The colour alone changes no painted frame: paintPicture leaves pixels out only while
    // keyTransparent is set.
    request.look.keyTransparent = 1;
  }
  if (arguments.godot) {
    const std::string version = arguments.godot;
    if (version == "3") {
      request.godot = GodotVersion::Three;
    } else if (version != "4") {
      // "4" is accepted without setting anything, so it means the same as leaving --godot out. The
      // match is exact: "4.2" is refused.
      return refuseValue("--godot", arguments.godot, "3 or 4 is needed");
    }
  }
  if (arguments.scale && !parseWholeNumber(arguments.scale, 1, 16, request.look.scale)) {
    return refuseValue("--scale", arguments.scale, "1 to 16 is needed");
  }
  if (arguments.background) {
    const std::string background = arguments.background;
    if (background == "black") {
      request.look.background = ExportBackground::Black;
    } else if (background == "white") {
      request.look.background = ExportBackground::White;
    } else if (background != "none") {
      // "none" passes and leaves the background as the request had it.
      return refuseValue("--background", arguments.background, "none, black or white is needed");
    }
  }
  if (arguments.name) request.name = arguments.name;
  // Reads request.format, so the format must be found before readValues is called.
  if (request.format->kind == ExportKind::GodotSpriteFrames && !request.name.empty() &&
      !isGodotAnimationName(request.name)) {
    return Status::failure("--name " + request.name +
                           ": Godot takes an animation name that is not empty and holds no '/', ',' or control "
                           "character");
  }
  return Status::success();
}

}  // namespace

Status checkExportOptions(const ExportArguments& arguments) {
  const bool gridOptions = arguments.cell || arguments.offset || arguments.gap;
  // Counts the kinds of source in use. All the grid options, --guess and --order count as one
  // kind, so --grid with --order gives 1, while --setup with --order gives 2 and is refused.
  const int sources = (arguments.setup ? 1 : 0) + (arguments.allSetups ? 1 : 0) +
                      (arguments.grid || gridOptions || arguments.guess || arguments.order ? 1 : 0);
  if (sources > 1) return Status::failure("--setup, --all-setups and --grid/--guess with --order exclude each other");
  if (sources == 0) return Status::failure("--setup or --grid with --order is needed");
  if (arguments.guess && (arguments.grid || gridOptions)) {
    return Status::failure("--guess takes the place of --grid, --cell, --offset and --gap");
  }
  // --guess with these options was refused above, so what is caught here is --cell, --offset or
  // --gap with neither --grid nor --guess.
  if (gridOptions && !arguments.grid) return Status::failure("--cell, --offset and --gap go with --grid");
  // Catches the halves: --grid or --guess without --order, and --order on its own.
  if (!arguments.setup && !arguments.allSetups && !((arguments.grid || arguments.guess) && arguments.order)) {
    return Status::failure("--grid (or --guess) and --order go together");
  }
  // A name no format has is refused once the options are read: it takes the
  // options of a painted format until then.
  const ExportFormat* format = exportFormatFor(arguments.out);
  const ExportKind kind = format ? format->kind : ExportKind::Painted;
  const bool atlas = kind == ExportKind::Atlas;
  const bool godot = kind == ExportKind::GodotSpriteFrames;
  // Only the atlas refuses --transparent; .tres takes it, unlike --background and --scale, which
  // both refuse.
  if (atlas && arguments.transparent) {
    return Status::failure("an atlas names the sheet's own pixels: --transparent does not go with .json");
  }
  if ((atlas || godot) && (arguments.background || arguments.scale)) {
    return Status::failure("the cells are named, not painted: --background and --scale do not go with .json or .tres");
  }
  if ((atlas || godot) && arguments.name && arguments.allSetups) {
    return Status::failure("--name does not go with --all-setups: each setup is named by its comment");
  }
  // A painted format writes a single animation and no name, so it has no use for either option.
  if (!atlas && !godot && (arguments.allSetups || arguments.name)) {
    return Status::failure("--all-setups and --name go with .json and .tres only");
  }
  if (!godot && arguments.godot) return Status::failure("--godot goes with .tres only");
  return Status::success();
}

Status readExportRequest(const ExportArguments& arguments, ExportRequest& request) {
  request.out = arguments.out;
  request.sheet = arguments.sheet;
  // Must come before readValues, which looks at the format's kind. The pointer is to a table entry
  // that the request does not own.
  request.format = exportFormatFor(request.out);
  if (!request.format) {
    return Status::failure(request.out +
                           ": the output must end in .gif, .webp, .apng, .png, .json (an atlas), .tres (Godot's "
                           "SpriteFrames) or / (a folder of frames)");
  }
  request.once = arguments.once;
  return readValues(arguments, request);
}
