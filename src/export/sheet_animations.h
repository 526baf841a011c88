// The named animations an export writes: the grid's (--grid, or --guess, with
// --order), one saved setup's, or every saved setup's of the sheet's size.
// A painted format writes the one there is; a format that names cells writes
// them all.
#pragma once

#include <string>
#include <vector>

#include "export/export_request.h"
#include "export/export_source.h"
#include "kit/status.h"
#include "model/animation.h"

struct NamedAnimation {
  std::string name;  // UTF-8, as a format that names cells calls it
  Animation animation;
};

// Loads the sheet into sheet and gathers the request's animations, in the
// list's order, each with the request's speed, loop and ping-pong. A note for
// standard error (entries skipped for their size) goes to note. The caller
// releases the sheet, whatever the outcome.
Status loadSheetAnimations(const ExportRequest& request, ExportSheet& sheet, std::vector<NamedAnimation>& animations,
                           std::string& note);
