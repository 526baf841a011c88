#include "export/atlas_export.h"

#include <vector>

#include "app/app_state.h"
#include "export/atlas_json.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/files.h"
#include "kit/kit.h"

namespace {

// A saved setup is called by its comment, or by its place when it has none.
std::string setupName(int k, const std::string& comment, const std::string&) {
  return comment.empty() ? "setup " + std::to_string(k) : comment;
}

}  // namespace

Status exportAtlas(const AnimationsRequest& request, std::string& note) {
  std::vector<AtlasAnimation> animations;
  Status result = loadSheetAnimations(request, setupName, animations, note);
  if (result.ok()) {
    const AtlasSheet sheet{pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet)), app.sheet->sizeX,
                           app.sheet->sizeY};
    const AtlasWriter writer{"Kavrin " KAVRIN_HOMEPAGE, KAVRIN_VERSION};
    result = writeTextOutput(request.out, atlasJson(sheet, animations, writer));
  }
  releaseExportSource();
  return result;
}
