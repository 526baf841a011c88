// The window and the replay: the forms of the command line that run the
// screens.
#pragma once

#include "shell/command_line.h"

// Runs line's window or replay (argv: the command line as the program was
// handed it) and gives the exit code.
int runScreens(const CommandLine& line, char** argv);
