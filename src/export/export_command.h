// `kavrin --export OUT SHEET ...`: writes the animation without a window.
#pragma once

#include "app/command_line.h"

// The export form of the command line, read and checked for its usage. Exit
// codes: 0 written, 1 a problem with the input or the output (one line on
// standard error).
int runExport(const ExportArguments& arguments);
