#include "export/godot_export.h"

#include <cctype>
#include <vector>

#include "app/app_state.h"
#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "playback/play_clock.h"
#include "sheet/cells.h"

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
// colour (when picked) made transparent as the PNG strip does it: the sheet
// cut as one cell and written as a strip of that cell.
Status writeSheetPng(const AnimationsRequest& request, const std::string& path) {
  const GridGeometry whole{1, 1, app.sheet->sizeX, app.sheet->sizeY, 0, 0, 0, 0};
  setCurrentGrid(whole);
  Status result = cutExportCells();
  if (!result.ok()) return result;
  app.sequence[0] = 1;
  app.sequenceCount = 1;
  app.holds[0] = kShortestHold;
  app.pingPong = 0;
  ExportLook look;
  look.keyTransparent = request.transparent ? 1 : 0;
  ExportFrames frames;
  frames.framesPerCell = request.framesPerCell;
  result = buildExportFrames(look, frames);
  if (result.ok()) result = writeExportOutput(*exportFormatFor(path), frames, path);
  freeExportFrames(frames);
  return result;
}

// Each animation's frames as they play: every entry lasting its hold, and a
// ping-pong order's way back spelled out, since the engine's own ping-pong is
// not in every version.
GodotSpriteFrames describe(const std::string& texture, const std::vector<AtlasAnimation>& animations) {
  GodotSpriteFrames frames{texture, {}};
  for (const AtlasAnimation& animation : animations) {
    GodotAnimation godot{animation.name, kFramesPerSecond / animation.framesPerCell, !animation.once, {}};
    std::vector<int> holds = animation.holds;
    holds.resize(animation.frames.size(), kShortestHold);
    const PlayOrder order{holds.data(), static_cast<int>(holds.size()), animation.framesPerCell, animation.pingPong};
    for (int step = 0; step < stepCount(order); ++step) {
      const int entry = entryOfStep(order, step);
      const AtlasRect& cell = animation.frames[entry];
      godot.frames.push_back(GodotFrame{cell.x, cell.y, cell.w, cell.h, holds[entry]});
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
  // As after a pick: graphics made from now on carry the colour.
  if (request.transparent) {
    const std::uint32_t colour = *request.transparent;
    kitSetTransparentColor(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF);
  }
  std::vector<AtlasAnimation> animations;
  Status result = loadSheetAnimations(request, setupName, animations, note);
  std::string texture = sheetInPlace(request);
  if (result.ok() && texture.empty()) {
    texture = fileNameStem(request.sheet) + (request.transparent ? "-transparent" : "") + ".png";
    result = writeSheetPng(request, pathBeside(request.out, texture));
  }
  if (result.ok()) result = writeTextOutput(request.out, godotSpriteFramesText(describe(texture, animations), version));
  releaseExportSource();
  return result;
}
