// Putting a new image in the sheet's place while the cell setup stays.
#pragma once

#include "model/app_state.h"

// Makes the sheet from drop, of the old sheet's size; the cells, while they
// exist, stay as they are and show the new sheet's pixels. The new sheet is
// made before the old goes: without memory (false, and the banner) the old
// sheet stays whole and drop's graphic is released. softImage is the caller's
// to change.
bool replaceSheet(const DropInfo& drop);
