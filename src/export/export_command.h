// `kavrin --export OUT SHEET ...`: writes the animation without a window.
#pragma once

// argv[1] is "--export". Exit codes: 0 written, 1 a problem with the input or
// the output (one line on standard error), 2 usage.
int runExport(int argc, char** argv);
