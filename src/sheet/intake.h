// Taking a dropped image file in: checks, the sheet record and its view.
#pragma once

#include <string>

#include "app/app_state.h"

// 1 when exactly one dropped file waits. Two or more are all forgotten, with
// subState 1 (the one-image message), and the frame drawn so far is cleared.
int oneDropWaiting();
// Takes count waiting dropped files into drops; 1 when all were accepted
// (the last one's pixel image becomes softImage), 0 at the first refusal.
int takeDrops(DropInfo* drops, int count);
int hasImageExtension(const char* name);
// The part of a path after its last '/'.
std::string fileNamePart(const std::string& path);
int namesDiffer(const char* a, const char* b);
// A new sheet record for an accepted drop; null when memory for it cannot be had.
ImageEntry* makeSheetEntry(const DropInfo& drop);
// Makes the sheet's record from an accepted drop; 0 (and the banner) when
// memory for it cannot be had.
int buildSheet(const DropInfo& drop);
// Releases the sheet's record and its graphic.
void releaseSheet();
// Fits the view rectangle to the sheet: natural size up to 320 x 240, else reduced.
void fitView();
// Draws the sheet in the view rectangle.
void showSheet();
