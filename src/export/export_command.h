// `kavrin --export OUT SHEET ...`: writes the animation without a window.
#pragma once

#include "app/command_line.h"

// The export form of the command line, its options as written: checked for
// going together, read into one request and written. Exit codes: 0 written,
// 1 a problem with the input or the output (one line on standard error),
// 2 options that do not go together (with the usage).
int runExport(const ExportArguments& arguments);
