// The program's start as each system hands it over.
#pragma once

// Called first in main(): afterwards argv holds the program's arguments in
// UTF-8 and the standard streams carry bytes exactly as they are written.
void kitTakeProcess(int& argc, char**& argv);
