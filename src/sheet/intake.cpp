/*
 * Turns dropped image files into the program's sheet. takeDrops checks and loads the waiting
 * files, leaving each one's graphic in its DropInfo and the last one's path and pixel image in
 * taken; buildSheet then makes the record and hands the pixel image on to app.softImage. fitView
 * must run before showSheet, which draws at the rectangle it stored in app. Graphics and pixel
 * images are kit handles that have to be released by hand, so a refusal gives back what it had
 * loaded.
 */
#include "sheet/intake.h"

#include <cstdlib>
#include <cstring>

#include "kit/encoding.h"
#include "kit/kit.h"

namespace {

const char* const kAcceptedExtensions[] = {".bmp", ".jpg", ".png", ".dds", ".argb", ".tga"};
constexpr int kNameBytes = 100;
constexpr int kPathBytes = 8192;

// The file the last takeDrops accepted, held until the sheet is made from it
// (its pixel image then becomes softImage and the listener hears of it) or given up.
struct TakenFile {
  // Overwritten by each drop that is read, even one refused later, so it matches pixelImage only
  // after takeDrops has returned 1.
  char path[kPathBytes];
  int pixelImage = -1;
  SheetFileListener listener = nullptr;
};
TakenFile taken;

// Loads a file as a graphic (handle and size in drop) and as a pixel image;
// false, with nothing kept, when either cannot be read.
bool loadImageFile(const char* path, DropInfo& drop, int& pixelImage) {
  drop.handle = kitLoadGraphic(path);
  if (drop.handle == -1) return false;
  pixelImage = kitLoadPixelImage(path);
  if (pixelImage == -1) {
    kitDeleteGraphic(drop.handle);
    drop.handle = -1;
    return false;
  }
  kitGraphicSize(drop.handle, &drop.sizeX, &drop.sizeY);
  return true;
}

// Checks and loads one waiting file into drop and pixelImage.
bool takeOneDrop(DropInfo& drop, int& pixelImage) {
  char* path = taken.path;
  if (kitTakeDropPath(path, kPathBytes) != 0) return false;
  // The name is checked first: a file that fails it is not worth decoding.
  std::string name;
  if (!takesSheetName(fileNamePart(path), name)) return false;
  // A name has at most 99 bytes here, so clearing all 100 first leaves a 0 after it.
  std::memset(drop.name, 0, kNameBytes);
  std::memcpy(drop.name, name.c_str(), name.size());
  const bool replacing = app.screen == ReinsertScreen && app.sheet;
  if (replacing && app.replaceMode != ReplaceAny && namesDiffer(drop.name, app.sheet->name)) return false;

  if (!loadImageFile(path, drop, pixelImage)) return false;
  kitGetMousePosition(&drop.X, &drop.Y);
  // The size is known only once the file is loaded, so a mismatch has to release both images
  // again.
  if (replacing && (drop.sizeX != app.sheet->sizeX || drop.sizeY != app.sheet->sizeY)) {
    kitDeleteGraphic(drop.handle);
    kitDeletePixelImage(pixelImage);
    drop.handle = -1;
    pixelImage = -1;
    return false;
  }
  return true;
}

}  // namespace

bool oneDropWaiting() {
  const int waiting = kitDropCount();
  if (waiting >= 2) {
    app.subState = DropTooMany;
    kitForgetDrops();
    kitClearScreen();
  }
  return waiting == 1;
}

void dropTakenFile() {
  if (taken.pixelImage != -1) kitDeletePixelImage(taken.pixelImage);
  taken.pixelImage = -1;
}

int takeDrops(DropInfo* drops, int count) {
  dropTakenFile();
  int pixelImage = -1;
  for (int i = 0; i < count; ++i) {
    // Only the last accepted file's pixel image is kept.
    if (pixelImage != -1) kitDeletePixelImage(pixelImage);
    pixelImage = -1;
    if (!takeOneDrop(drops[i], pixelImage)) {
      // takeOneDrop has already released the refused file's own images; only the graphics of the
      // earlier drops remain.
      for (int j = 0; j < i; ++j) kitDeleteGraphic(drops[j].handle);
      return 0;
    }
  }
  taken.pixelImage = pixelImage;
  return 1;
}

void adoptSoftImage(int pixelImage) {
  // 0 stands for no image here, unlike the -1 in taken.
  if (app.softImage != 0) kitDeletePixelImage(app.softImage);
  app.softImage = pixelImage;
}

void keepTakenFile() {
  adoptSoftImage(taken.pixelImage);
  // softImage owns the image now; without this the next dropTakenFile would delete it.
  taken.pixelImage = -1;
  if (taken.listener) taken.listener(taken.path);
}

void listenForSheetFiles(SheetFileListener listener) { taken.listener = listener; }

int hasImageExtension(const char* name) {
  // The last dot decides and case counts: "walk.png" passes, "walk.PNG" and "walk.png.old" do not.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return 0;
  for (const char* extension : kAcceptedExtensions) {
    if (std::strcmp(dot, extension) == 0) return 1;
  }
  return 0;
}

bool takesSheetName(const std::string& name, std::string& cp932Name) {
  return utf8ToCp932(name, cp932Name) && cp932Name.size() < kNameBytes && hasImageExtension(cp932Name.c_str());
}

std::string imageExtensionsText() {
  std::string text;
  for (const char* extension : kAcceptedExtensions) text += (text.empty() ? "" : " ") + std::string(extension);
  return text;
}

std::string fileNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int namesDiffer(const char* a, const char* b) { return std::strcmp(a, b) != 0 ? 1 : 0; }

ImageEntry* makeSheetEntry(const DropInfo& drop) {
  auto* entry = static_cast<ImageEntry*>(std::calloc(1, sizeof(ImageEntry)));
  if (!entry) return nullptr;
  entry->handle = drop.handle;
  entry->sizeX = drop.sizeX;
  entry->sizeY = drop.sizeY;
  // A 640 x 480 image gets flag 1 and keeps X and Y at calloc's 0; others take the mouse position
  // of the drop.
  if (drop.sizeX == 640 && drop.sizeY == 480) {
    entry->flag = 1;
  } else {
    entry->X = drop.X;
    entry->Y = drop.Y;
  }
  std::memcpy(entry->name, drop.name, sizeof entry->name);
  return entry;
}

bool buildSheet(const DropInfo& drop) {
  ImageEntry* entry = makeSheetEntry(drop);
  if (!entry) {
    dropTakenFile();
    app.errorState = AllocationFailed;
    return false;
  }
  // Set before keepTakenFile, so that the listener finds the new sheet in place.
  app.sheet = entry;
  keepTakenFile();
  return true;
}

void releaseSheet() {
  if (!app.sheet) return;
  kitDeleteGraphic(app.sheet->handle);
  std::free(app.sheet);
  app.sheet = nullptr;
}

void fitView() {
  const int sizeX = app.sheet->sizeX;
  const int sizeY = app.sheet->sizeY;
  // At natural size right and bottom are derived from left and top, so odd sizes lose no pixel: a
  // sheet 101 wide runs from 270 to 371.
  if (sizeX <= 320 && sizeY <= 240) {
    app.viewLeft = 320 - sizeX / 2;
    app.viewTop = 240 - sizeY / 2;
    app.viewRight = app.viewLeft + sizeX;
    app.viewBottom = app.viewTop + sizeY;
    return;
  }
  const double a = 320.0 / sizeX;
  const double b = 240.0 / sizeY;
  // The smaller factor fits both ways: 640 x 240 gives a = 0.5 and b = 1, so s = 0.5 and the view
  // runs from (160, 180) to (480, 300).
  const double s = b < a ? b : a;
  app.viewLeft = static_cast<int>(320.0 - sizeX * s / 2.0);
  app.viewTop = static_cast<int>(240.0 - sizeY * s / 2.0);
  app.viewRight = static_cast<int>(sizeX * s / 2.0 + 320.0);
  app.viewBottom = static_cast<int>(sizeY * s / 2.0 + 240.0);
}

void showSheet() {
  if (app.sheet->sizeX > 320 || app.sheet->sizeY > 240) {
    kitDrawStretchedGraphic(app.viewLeft, app.viewTop, app.viewRight, app.viewBottom, app.sheet->handle, 1);
  } else {
    kitDrawGraphic(app.viewLeft, app.viewTop, app.sheet->handle, 1);
  }
}
