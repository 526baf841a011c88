// `kavrin --export OUT.tres SHEET ...`: Godot's SpriteFrames of the sheet's
// animations, and the sheet beside it as a PNG where it is not already.
#pragma once

#include <string>
#include <vector>

#include "export/export_request.h"
#include "export/sheet_animations.h"
#include "kit/status.h"
#include "model/sheet_pixels.h"

// The resource names a PNG the engine imports as it stands: the sheet itself
// when it is a PNG in out's folder or below and no transparent colour is
// picked, else a PNG of the sheet written beside out, named after the sheet
// ("-transparent" added when the colour is made transparent in it). Both are
// written through temporary names; on failure out is left as it was.
Status writeGodotSpriteFrames(const ExportRequest& request, const SheetPixels& sheet,
                              const std::vector<NamedAnimation>& animations);

// What the resource calls a saved setup: its comment when the engine's editor
// takes it as a name, else the sheet and its place in the list.
std::string godotSetupName(int k, const std::string& comment, const std::string& sheetStem);
