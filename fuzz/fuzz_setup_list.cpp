// libFuzzer target for the saved-setup list file. Each input is a list file:
// it is listed, every entry is chosen and applied, and a setup is saved over
// it. What must hold whatever the file says: an applied entry names only cells
// of its split, a failed save leaves the file byte for byte as it was, and a
// successful one keeps every listed entry behind the new one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "list/setup_list.h"
#include "model/app_state.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::string fileBytes(const char* name) {
  std::string bytes;
  std::FILE* file = std::fopen(name, "rb");
  if (!file) return bytes;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  std::fclose(file);
  return bytes;
}

void checkAppliedEntry() {
  check(app.cols >= 1 && app.cols <= 999 && app.rows >= 1 && app.rows <= 999);
  const int cellTotal = app.cols * app.rows;
  check(app.loadedCellFlagCount == cellTotal);
  check(app.sequenceCount >= 1 && app.sequenceCount <= kMaxSequenceEntries);
  for (int i = 0; i < app.sequenceCount; ++i) check(app.sequence[i] >= 1 && app.sequence[i] <= cellTotal);
  for (int i = app.sequenceCount; i <= kMaxSequenceEntries; ++i) check(app.sequence[i] == 0);
  for (int i = 0; i < cellTotal; ++i) check(app.loadedCellFlags[i] == 0 || app.loadedCellFlags[i] == 1);
}

// The setup that the save adds: a 2 x 1 split of a 64 x 32 sheet.
void makeCurrentSetup(ImageEntry& sheet, CellEntry (&cells)[2]) {
  std::memset(&sheet, 0, sizeof sheet);
  std::strcpy(sheet.name, "fuzz.png");
  sheet.sizeX = 64;
  sheet.sizeY = 32;
  std::memset(cells, 0, sizeof cells);
  cells[1].flag = 1;
  app.sheet = &sheet;
  app.cells = cells;
  app.cellArrayCount = 2;
  app.cols = 2;
  app.rows = 1;
  std::memset(app.sequence, 0, sizeof app.sequence);
  app.sequence[0] = 2;
  app.sequence[1] = 1;
  std::strcpy(app.commentText, "fuzz");
}

// Whether a temporary list is left in the working folder, whatever its name.
bool hasTemporaryList() {
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().rfind(kSetupListTempPrefix, 0) == 0) return true;
  }
  return false;
}

bool sameRow(const SavedSet& a, const SavedSet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The list lives in the working folder: a private one under TMPDIR.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/kavrin-fuzz-list-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app = AppState{};
  std::remove(kSetupListSubFileName);
  const std::string before(reinterpret_cast<const char*>(data), size);
  std::FILE* list = std::fopen(kSetupListFileName, "wb");
  if (!list) std::abort();
  std::fwrite(data, 1, size, list);
  if (std::fclose(list) != 0) std::abort();

  const bool listed = readSetupList() == 0;
  const int listedCount = listed ? app.savedSetCount : 0;
  check(listedCount >= 0 && listedCount <= kMaxSavedSets);
  SavedSet listedRows[kMaxSavedSets];
  std::memcpy(listedRows, app.savedSets, sizeof listedRows);
  // Every listed entry, the one past them, and a few more when the list did not list.
  const int lastChosen = listed ? listedCount + 1 : 3;
  for (int k = 0; k <= lastChosen; ++k) {
    if (readChosenDetails(k) != 0) continue;
    check(k >= 1);
    if (readChosenSetup(k) == 0) {
      check(app.cols == app.chosenCols && app.rows == app.chosenRows);
      checkAppliedEntry();
    }
  }
  check(fileBytes(kSetupListFileName) == before);

  ImageEntry sheet;
  CellEntry cells[2];
  makeCurrentSetup(sheet, cells);
  const int saved = saveSetup();
  check(!hasTemporaryList());
  if (saved != 0) {
    check(fileBytes(kSetupListFileName) == before);
  } else {
    // The new list loads whole, and every entry listed before is still there,
    // one place further down.
    check(readSetupList() == 0);
    check(std::strcmp(app.savedSets[0].name, "fuzz.png") == 0);
    if (listed) {
      const int kept = listedCount < kMaxSavedSets ? listedCount : kMaxSavedSets - 1;
      check(app.savedSetCount == kept + 1);
      for (int i = 0; i < kept; ++i) check(sameRow(app.savedSets[i + 1], listedRows[i]));
    }
    for (int k = 1; k <= app.savedSetCount; ++k) {
      check(readChosenDetails(k) == 0 && readChosenSetup(k) == 0);
      checkAppliedEntry();
    }
  }
  app.sheet = nullptr;
  app.cells = nullptr;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = nullptr;
  return 0;
}
