// `kavrin --export OUT SHEET ...`: writes the animation without a window.
#pragma once

#include "export/export_arguments.h"

// The export form of the command line, its options as written and found to go
// together (checkExportOptions): read into one request and written. Exit codes:
// 0 written, 1 a problem with the input or the output (one line on standard
// error).
int runExport(const ExportArguments& arguments);
