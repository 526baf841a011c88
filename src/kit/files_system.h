// What each platform's files backend gives the door besides the calls of
// files.h. Not for the screens.
#pragma once

#include <string>

#include "kit/status.h"

// Makes a new empty file of a new name in path's folder, named after path's
// last part, with the permissions any new file of the user's gets; made is its
// path. The reason names path.
Status makeUniqueFile(const char* path, std::string& made);
