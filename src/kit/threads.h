// Threads of the program's own. The system may refuse one (the user's limit of
// processes reached, no memory): the caller then does the work itself, on its
// own thread, as the program did before it had workers.
#pragma once

#include <thread>

// Starts thread running work(argument); false, with thread left empty, when
// the system refused to.
bool startThread(std::thread& thread, void (*work)(void*), void* argument);
