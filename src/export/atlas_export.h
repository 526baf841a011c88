// `kavrin --export OUT.json SHEET ...`: the atlas of the sheet's animations,
// its cells cut and its setups read as the screens do.
#pragma once

#include <string>

#include "export/sheet_animations.h"
#include "kit/status.h"

// Writes the atlas through a temporary name; on failure nothing new is at out.
// A note for standard error (entries skipped for their size) goes to note.
Status exportAtlas(const AnimationsRequest& request, std::string& note);

// The atlas of one animation of a sheet of this size, the sheet named by its
// file name (UTF-8, beside the atlas) and the animation after it, through a
// temporary name as exportAtlas writes.
Status exportSheetAtlas(const std::string& out, const std::string& sheetName, int width, int height,
                        const Animation& animation);
