#include "export/atlas_export.h"

#include "export/atlas_json.h"
#include "export/export_output.h"
#include "export/played_steps.h"
#include "kit/files.h"

namespace {

const AtlasWriter kWriter{"Kavrin " KAVRIN_HOMEPAGE, KAVRIN_VERSION};

// The animation as the atlas names it: its entries' cells as rectangles of the
// sheet, each entry once, as a run first shows it (the atlas spells out the
// steps of a run itself).
AtlasAnimation atlasAnimationOf(const std::string& name, const Animation& animation) {
  AtlasAnimation atlas;
  atlas.name = name;
  atlas.framesPerCell = animation.framesPerCell;
  atlas.once = animation.once;
  forEachPlayedStep(animation, [&](const PlayedStep& step) {
    if (step.entry < static_cast<int>(atlas.frames.size())) return;
    atlas.frames.push_back(step.rect);
    atlas.holds.push_back(step.hold);
  });
  atlas.pingPong = animation.pingPong;
  return atlas;
}

}  // namespace

std::string atlasSetupName(int k, const std::string& comment, const std::string&) {
  return comment.empty() ? "setup " + std::to_string(k) : comment;
}

Status writeAtlas(const ExportRequest& request, const SheetPixels& sheet,
                  const std::vector<NamedAnimation>& animations) {
  std::vector<AtlasAnimation> named;
  for (const NamedAnimation& each : animations) named.push_back(atlasAnimationOf(each.name, each.animation));
  const AtlasSheet atlasSheet{pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet)), sheet.width,
                              sheet.height};
  return writeTextOutput(request.out, atlasJson(atlasSheet, named, kWriter));
}

Status exportSheetAtlas(const std::string& out, const std::string& sheetName, int width, int height,
                        const Animation& animation) {
  const AtlasSheet sheet{sheetName, width, height};
  return writeTextOutput(out, atlasJson(sheet, {atlasAnimationOf(fileNameStem(sheetName), animation)}, kWriter));
}
