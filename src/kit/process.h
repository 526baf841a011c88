// The program's start as each system hands it over.
#pragma once

#include <string>

#include "kit/status.h"

// Called first in main(): afterwards argv holds the program's arguments in
// UTF-8 and the standard streams carry bytes exactly as they are written.
void kitTakeProcess(int& argc, char**& argv);

// On Linux kavrin is two programs, kavrin and the screens' kavrin-screens that
// it starts; these find and start the other one (POSIX systems only).
// The file the running program was started from.
Status kitProgramFile(std::string& path);
// Replaces the running program with the one at path, handed argv (argv[0]
// first) and the same environment; comes back only when it could not.
Status kitBecomeProgram(const std::string& path, char** argv);
