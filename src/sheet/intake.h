// Taking a dropped image file in: checks, the sheet record and its view.
#pragma once

#include <string>

#include "model/app_state.h"
#include "model/rect.h"

// Whether exactly one dropped file waits. Two or more are all forgotten, with
// subState 1 (the one-image message), and the frame drawn so far is cleared.
bool oneDropWaiting();
// Takes count waiting dropped files into drops; 1 when all were accepted, 0 at
// the first refusal. The last accepted file is held: keepTakenFile makes its
// pixel image softImage once the sheet is made from it, dropTakenFile gives it up.
int takeDrops(DropInfo* drops, int count);
void keepTakenFile();
void dropTakenFile();
// Called with the path of every file a sheet is made from, when keepTakenFile
// keeps it; following listens here. Null: nobody listens.
using SheetFileListener = void (*)(const char* path);
void listenForSheetFiles(SheetFileListener listener);
// Makes pixelImage softImage, releasing the one before.
void adoptSoftImage(int pixelImage);
int hasImageExtension(const char* name);
// Whether a file of this name (UTF-8, without its folder) is one the intake
// takes: under 100 bytes in cp932 and ending in an image extension, as
// written; its cp932 form goes to cp932Name.
bool takesSheetName(const std::string& name, std::string& cp932Name);
// The image extensions the intake takes, parted by spaces (".bmp .jpg ...").
std::string imageExtensionsText();
// The part of a path after its last '/'.
std::string fileNamePart(const std::string& path);
int namesDiffer(const char* a, const char* b);
// A new sheet record for an accepted drop; null when memory for it cannot be had.
ImageEntry* makeSheetEntry(const DropInfo& drop);
// Makes the sheet's record from an accepted drop and keeps the taken file;
// false (and the banner, the taken file given up) when memory for it cannot be had.
bool buildSheet(const DropInfo& drop);
// Releases the sheet's record and its graphic.
void releaseSheet();
// Fits the view rectangle to the sheet: natural size up to 320 x 240, else reduced.
void fitView();
// The view rectangle, as fitView left it.
Rect sheetView();
// Draws the sheet in the view rectangle.
void showSheet();
