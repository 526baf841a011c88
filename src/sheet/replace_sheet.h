// Putting a new image in the sheet's place while the cell setup stays.
#pragma once

#include "app/app_state.h"

// Makes the sheet from drop and, while cells exist, cuts it into the same
// cols x rows cells, each keeping the old cell's flag and size. Everything new
// is made before the old goes: without memory (false, and the banner) the old
// sheet and cells stay whole and drop's graphic is released. softImage is the
// caller's to change.
bool replaceSheet(const DropInfo& drop);
