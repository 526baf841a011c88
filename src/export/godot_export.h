// `kavrin --export OUT.tres SHEET ...`: Godot's SpriteFrames of the sheet's
// animations, and the sheet beside it as a PNG where it is not already.
#pragma once

#include <string>

#include "export/godot_resource.h"
#include "export/sheet_animations.h"
#include "kit/status.h"

// The resource names a PNG the engine imports as it stands: the sheet itself
// when it is a PNG in out's folder or below and no transparent colour is
// picked, else a PNG of the sheet written beside out, named after the sheet
// ("-transparent" added when the colour is made transparent in it). Both are
// written through temporary names; on failure out is left as it was.
Status exportGodot(const AnimationsRequest& request, GodotVersion version, std::string& note);
