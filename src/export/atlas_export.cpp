#include "export/atlas_export.h"

#include <vector>

#include "export/atlas_json.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/files.h"
#include "sheet/grid_rules.h"

namespace {

// A saved setup is called by its comment, or by its place when it has none.
std::string setupName(int k, const std::string& comment, const std::string&) {
  return comment.empty() ? "setup " + std::to_string(k) : comment;
}

const AtlasWriter kWriter{"Kavrin " KAVRIN_HOMEPAGE, KAVRIN_VERSION};

// The animation as the atlas names it: its entries' cells as rectangles of the sheet.
AtlasAnimation atlasAnimationOf(const std::string& name, const Animation& animation) {
  AtlasAnimation atlas;
  atlas.name = name;
  atlas.framesPerCell = animation.framesPerCell;
  atlas.once = animation.once;
  const GridGeometry& grid = animation.grid;
  for (int i = 0; i < animation.length; ++i) {
    const int cell = animation.cells[i] - 1;
    const CellRect rect = cellRect(grid, cell);
    atlas.frames.push_back(AtlasRect{rect.x, rect.y, rect.width, rect.height});
  }
  atlas.holds.assign(animation.holds.begin(), animation.holds.begin() + animation.length);
  atlas.pingPong = animation.pingPong;
  return atlas;
}

}  // namespace

Status exportAtlas(const AnimationsRequest& request, std::string& note) {
  ExportSheet sheet;
  std::vector<NamedAnimation> named;
  Status result = loadSheetAnimations(request, setupName, sheet, named, note);
  if (result.ok()) {
    std::vector<AtlasAnimation> animations;
    for (const NamedAnimation& each : named) animations.push_back(atlasAnimationOf(each.name, each.animation));
    const AtlasSheet atlasSheet{pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet)),
                                sheet.image.width, sheet.image.height};
    result = writeTextOutput(request.out, atlasJson(atlasSheet, animations, kWriter));
  }
  releaseExportSheet(sheet);
  return result;
}

Status exportSheetAtlas(const std::string& out, const std::string& sheetName, int width, int height,
                        const Animation& animation) {
  const AtlasSheet sheet{sheetName, width, height};
  return writeTextOutput(out, atlasJson(sheet, {atlasAnimationOf(fileNameStem(sheetName), animation)}, kWriter));
}
