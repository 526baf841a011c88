// `kavrin --export OUT.json SHEET ...`: the atlas of the sheet's animations,
// its cells cut and its setups read as the screens do.
#pragma once

#include <string>
#include <vector>

#include "export/export_request.h"
#include "export/sheet_animations.h"
#include "kit/status.h"
#include "model/sheet_pixels.h"

// Writes the atlas of the animations of sheet (the request's sheet) to the
// request's output through a temporary name; on failure nothing new is there.
Status writeAtlas(const ExportRequest& request, const SheetPixels& sheet,
                  const std::vector<NamedAnimation>& animations);

// What the atlas calls a saved setup: its comment, or its place when it has
// none.
std::string atlasSetupName(int k, const std::string& comment, const std::string& sheetStem);

// The atlas of one animation of a sheet of this size, the sheet named by its
// file name (UTF-8, beside the atlas) and the animation after it, through a
// temporary name as writeAtlas writes.
Status exportSheetAtlas(const std::string& out, const std::string& sheetName, int width, int height,
                        const Animation& animation);
