// Putting the written animation in place.
#pragma once

#include <string>

#include "export/export_format.h"
#include "kit/status.h"

// Builds the frames of animation's cells of sheet (a painted format's) and
// writes them through format to a temporary name beside out, put in out's
// place once complete, so out is never left half written; on failure nothing
// new is left at out, and the reason names what could not be written. The
// format's note, if any, goes to standard error.
Status writeAnimationOutput(const ExportFormat& format, const ExportLook& look, const Animation& animation,
                            const SheetPixels& sheet, const std::string& out);

// Writes text to out the same way: through a temporary name, out in place only
// once complete.
Status writeTextOutput(const std::string& out, const std::string& text);
