#include "sheet/replace_sheet.h"

#include <cstdlib>

#include "kit/kit.h"
#include "sheet/intake.h"

// The cells are rectangles of whichever sheet is in place: the new sheet, of
// the same size, keeps them and their marks as they are.
bool replaceSheet(const DropInfo& drop) {
  ImageEntry* sheet = makeSheetEntry(drop);
  if (!sheet) {
    kitDeleteGraphic(drop.handle);
    app.errorState = AllocationFailed;
    return false;
  }
  releaseSheet();
  app.sheet = sheet;
  return true;
}
