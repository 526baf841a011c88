// Putting the written animation in place.
#pragma once

#include <string>

#include "export/export_format.h"

// Writes frames through format to a temporary name beside out and renames it
// to out once complete, so out is never left half written. 0 done; 1 failed
// with message saying why, and nothing new left at out.
int writeExportOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out,
                      std::string& message);
