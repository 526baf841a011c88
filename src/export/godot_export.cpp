#include "export/godot_export.h"

#include <cctype>
#include <vector>

#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/files.h"
#include "playback/play_clock.h"
#include "sheet/grid_rules.h"

namespace {

constexpr double kFramesPerSecond = 60.0;

// A saved setup is called by its comment when the engine's editor takes it as
// a name, else by the sheet and its place in the list.
std::string setupName(int k, const std::string& comment, const std::string& sheetStem) {
  return isGodotAnimationName(comment) ? comment : sheetStem + " " + std::to_string(k);
}

bool isPngName(const std::string& path) {
  constexpr char kPng[] = ".png";
  constexpr size_t kLength = sizeof kPng - 1;
  if (path.size() <= kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(path[path.size() - kLength + i])) != kPng[i]) return false;
  }
  return true;
}

// The sheet's path from the resource's folder when the resource can name the
// sheet as it is, else empty.
std::string sheetInPlace(const AnimationsRequest& request) {
  if (request.transparent || !isPngName(request.sheet)) return std::string();
  const std::string path = pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet));
  const bool absolute = path.front() == '/' || (path.size() > 1 && path[1] == ':');  // no way there: another drive
  const bool below = !absolute && path.compare(0, 3, "../") != 0;
  return below ? path : std::string();
}

// The whole sheet as one PNG at path (a name ending in .png), the transparent
// colour (when picked) made transparent as the PNG strip does it: a strip of
// one frame, the whole sheet.
Status writeSheetPng(const AnimationsRequest& request, const SheetPixels& sheet, const std::string& path) {
  Animation whole;
  whole.grid = GridGeometry{1, 1, sheet.width, sheet.height, 0, 0, 0, 0};
  whole.length = 1;
  whole.cells[0] = 1;
  ExportLook look;
  look.keyTransparent = request.transparent ? 1 : 0;
  return writeAnimationOutput(*exportFormatFor(path), look, whole, sheet, path);
}

// Each animation's frames as they play: every entry lasting its hold, and a
// ping-pong order's way back spelled out, since the engine's own ping-pong is
// not in every version.
GodotSpriteFrames describe(const std::string& texture, const std::vector<NamedAnimation>& animations) {
  GodotSpriteFrames frames{texture, {}};
  for (const NamedAnimation& named : animations) {
    const Animation& animation = named.animation;
    GodotAnimation godot{named.name, kFramesPerSecond / animation.framesPerCell, !animation.once, {}};
    const PlayOrder order = playOrderOf(animation);
    const GridGeometry& grid = animation.grid;
    for (int step = 0; step < stepCount(order); ++step) {
      const int entry = entryOfStep(order, step);
      const int cell = animation.cells[entry] - 1;
      const CellRect rect = cellRect(grid, cell);
      godot.frames.push_back(GodotFrame{rect.x, rect.y, rect.width, rect.height, animation.holds[entry]});
    }
    frames.animations.push_back(godot);
  }
  return frames;
}

}  // namespace

Status exportGodot(const AnimationsRequest& request, GodotVersion version, std::string& note) {
  if (!request.name.empty() && !isGodotAnimationName(request.name)) {
    return Status::failure("--name " + request.name +
                           ": Godot takes an animation name that is not empty and holds no '/', ',' or control"
                           " character");
  }
  ExportSheet sheet;
  std::vector<NamedAnimation> animations;
  Status result = loadSheetAnimations(request, setupName, sheet, animations, note);
  std::string texture = sheetInPlace(request);
  if (result.ok() && texture.empty()) {
    texture = fileNameStem(request.sheet) + (request.transparent ? "-transparent" : "") + ".png";
    result = writeSheetPng(request, sheet.pixels(), pathBeside(request.out, texture));
  }
  if (result.ok()) result = writeTextOutput(request.out, godotSpriteFramesText(describe(texture, animations), version));
  releaseExportSheet(sheet);
  return result;
}
