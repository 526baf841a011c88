#include "export/atlas_export.h"

#include <vector>

#include "app/app_state.h"
#include "export/atlas_json.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/encoding.h"
#include "kit/files.h"
#include "kit/kit.h"

namespace {

// A saved setup is called by its comment, or by its place when it has none.
std::string setupName(int k, const std::string& comment, const std::string&) {
  return comment.empty() ? "setup " + std::to_string(k) : comment;
}

const AtlasWriter kWriter{"Kavrin " KAVRIN_HOMEPAGE, KAVRIN_VERSION};

}  // namespace

Status exportAtlas(const AnimationsRequest& request, std::string& note) {
  std::vector<AtlasAnimation> animations;
  Status result = loadSheetAnimations(request, setupName, animations, note);
  if (result.ok()) {
    const AtlasSheet sheet{pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet)), app.sheet->sizeX,
                           app.sheet->sizeY};
    result = writeTextOutput(request.out, atlasJson(sheet, animations, kWriter));
  }
  releaseExportSource();
  return result;
}

Status exportPlayedAtlas(const std::string& out, int framesPerCell, bool once) {
  const std::string sheetName = cp932ToUtf8(app.sheet->name);
  AtlasAnimation animation;
  animation.name = fileNameStem(sheetName);
  animation.framesPerCell = framesPerCell;
  animation.once = once;
  const Status played = takePlayedOrder(animation);
  if (!played.ok()) return played;
  const AtlasSheet sheet{sheetName, app.sheet->sizeX, app.sheet->sizeY};
  return writeTextOutput(out, atlasJson(sheet, {animation}, kWriter));
}
