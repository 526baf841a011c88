#include "export/godot_export.h"

#include <cctype>

#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "export/played_steps.h"
#include "kit/files.h"

namespace {

constexpr double kFramesPerSecond = 60.0;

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
std::string sheetInPlace(const ExportRequest& request) {
  if (request.transparent || !isPngName(request.sheet)) return std::string();
  const std::string path = pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet));
  const bool absolute = path.front() == '/' || (path.size() > 1 && path[1] == ':');  // no way there: another drive
  const bool below = !absolute && path.compare(0, 3, "../") != 0;
  return below ? path : std::string();
}

// The whole sheet as one PNG at path (a name ending in .png), the transparent
// colour (when picked) made transparent as the PNG strip does it: a strip of
// one frame, the whole sheet.
Status writeSheetPng(const ExportRequest& request, const SheetPixels& sheet, const std::string& path) {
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
GodotSpriteFrames spriteFramesOf(const std::string& texture, const std::vector<NamedAnimation>& animations) {
  GodotSpriteFrames frames{texture, {}};
  for (const NamedAnimation& named : animations) {
    const Animation& animation = named.animation;
    GodotAnimation godot{named.name, kFramesPerSecond / animation.framesPerCell, !animation.once, {}};
    forEachPlayedStep(animation, [&](const PlayedStep& step) {
      godot.frames.push_back(GodotFrame{step.rect, step.hold});
    });
    frames.animations.push_back(godot);
  }
  return frames;
}

}  // namespace

std::string godotSetupName(int k, const std::string& comment, const std::string& sheetStem) {
  return isGodotAnimationName(comment) ? comment : sheetStem + " " + std::to_string(k);
}

Status writeGodotSpriteFrames(const ExportRequest& request, const SheetPixels& sheet,
                              const std::vector<NamedAnimation>& animations) {
  std::string texture = sheetInPlace(request);
  if (texture.empty()) {
    texture = fileNameStem(request.sheet) + (request.transparent ? "-transparent" : "") + ".png";
    if (const Status written = writeSheetPng(request, sheet, pathBeside(request.out, texture)); !written.ok()) {
      return written;
    }
  }
  return writeTextOutput(request.out, godotSpriteFramesText(spriteFramesOf(texture, animations), request.godot));
}
