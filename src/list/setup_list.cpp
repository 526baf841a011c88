#include "list/setup_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "kit/files.h"
#include "kit/kit.h"
#include "list/list_file.h"
#include "list/saved_entry.h"
#include "model/cells.h"
#include "model/state_animation.h"

namespace {

// How long a save waits for another program's save to finish: far longer than
// the largest list takes to save.
constexpr int kLockWaitMilliseconds = 10000;

// Reads the header and count of the list; count is the count as written.
bool readListTop(ListLineReader& reader, int& count) {
  return reader.next() == LineRead::Taken && isHeaderLine(reader.line()) && reader.readCount(count);
}

// The rest of the count line; were it missing, so would be the entries.
bool passCountLine(ListLineReader& reader) { return reader.next() != LineRead::TooLong; }

// The next entry's lines, each checked as it comes; fails at the first line
// that is missing, too long or refused, saying which.
Status readEntry(ListLineReader& reader, SavedEntryReader& entry) {
  while (!entry.complete()) {
    if (reader.next() != LineRead::Taken) return Status::failure("it ends early");
    if (const Status taken = entry.take(reader.line()); !taken.ok()) return taken;
  }
  return Status::success();
}

// The current setup as the entry a save adds; false when its flags find no memory.
bool currentEntry(SavedEntry& entry) {
  const ImageEntry& sheet = *app.sheet;
  entry.name.assign(sheet.name, strnlen(sheet.name, sizeof sheet.name));
  entry.comment.assign(app.commentText, strnlen(app.commentText, sizeof app.commentText));
  entry.sheetWidth = sheet.sizeX;
  entry.sheetHeight = sheet.sizeY;
  entry.animation = playedAnimation();
  entry.gridSaved = !currentGridIsDefault(sheet.sizeX, sheet.sizeY);
  entry.playbackEntered = app.sequence[kPlaybackEnteredSlot];
  const long cellTotal = static_cast<long>(app.cols) * app.rows;
  const long flagCount = std::min<long>(cellCount(), cellTotal);
  entry.registered.reset(static_cast<int*>(std::malloc(static_cast<size_t>(flagCount) * sizeof(int))));
  if (!entry.registered && flagCount > 0) return false;
  entry.registeredCount = flagCount;
  for (long i = 0; i < flagCount; ++i) entry.registered[i] = app.cells[i].flag != 0 ? 1 : 0;
  return true;
}

// The list's header and count, and the newest entry's lines, a line a write.
void beginList(std::FILE* file, int count, std::string_view newest) {
  std::fprintf(file, "%.*s\n%d\n", static_cast<int>(kListHeaderLine.size()), kListHeaderLine.data(), count);
  while (!newest.empty()) {
    const size_t lineEnd = std::min(newest.find('\n'), newest.size() - 1);
    std::fwrite(newest.data(), 1, lineEnd + 1, file);
    newest.remove_prefix(lineEnd + 1);
  }
}

// 0 the new list is in the list's place; 3 it could not be written whole.
int createList(const std::string& newest) {
  NewListFile list;
  if (!list.begin(kSetupListFileName, kSetupListTempPrefix).ok()) return 3;
  beginList(list.file(), 1, newest);
  return list.finish().ok() ? 0 : 3;
}

// Copies the first `copied` entries of the list, each checked as loading it
// would check it, then reads on to the end: the list may hold up to `count`
// entries in all, and an entry header beyond them is an entry its count does
// not know of, which a save would lose. 0 copied; 1 the list is damaged (an
// entry broken, uncounted entries, a line too long); 3 a copied entry ends early.
int copyEntries(ListLineReader& reader, int count, int copied) {
  for (int i = 0; i < copied; ++i) {
    SavedEntryReader entry(EntryCheck::Whole);
    if (!readEntry(reader, entry).ok()) return reader.atEnd() ? 3 : 1;
  }
  reader.copyCount = 0;
  long entriesLeft = count - copied;
  for (;;) {
    const LineRead read = reader.next();
    if (read != LineRead::Taken) return read == LineRead::NoneLeft ? 0 : 1;
    if (!isHeaderLine(reader.line())) {
      entriesLeft = 0;  // no entry: whatever follows belongs to no counted entry
      continue;
    }
    if (entriesLeft == 0) return 1;
    --entriesLeft;
    // An entry dropped by this save: only its lines are passed.
    for (int i = 1; i < kEntryLines; ++i) {
      const LineRead rest = reader.next();
      if (rest != LineRead::Taken) return rest == LineRead::NoneLeft ? 0 : 1;
    }
  }
}

// The new list goes to the sub file, which is left behind, and to the
// temporary file, which becomes the list once finished; the reader is just
// past the old count.
int rewriteList(ListLineReader& reader, int count, NewListFile& list, const std::string& newest) {
  if (!passCountLine(reader)) return 1;
  const int newCount = count < kMaxSavedSets ? count + 1 : kMaxSavedSets;
  WrittenListFile sub;
  if (!sub.open(kSetupListSubFileName).ok()) return 3;
  if (!list.begin(kSetupListFileName, kSetupListTempPrefix).ok()) return 3;
  beginList(sub.file(), newCount, newest);
  beginList(list.file(), newCount, newest);
  reader.copies[0] = sub.file();
  reader.copies[1] = list.file();
  reader.copyCount = 2;
  int result = copyEntries(reader, count, newCount - 1);
  if (!sub.finish().ok() && result == 0) result = 3;
  return result;
}

// A save's work, done while it holds the list's lock. On failure the list
// file is as it was.
int saveLockedList(const std::string& newest) {
  ReadListFile old;
  if (!old.open(kSetupListFileName).ok()) {
    return fileStamp(kSetupListFileName).kind == FileKind::Missing ? createList(newest) : 3;
  }
  ListLineReader reader(old.file());
  int count = 0;
  NewListFile list;
  int result = readListTop(reader, count) ? rewriteList(reader, count, list, newest) : 1;
  // The old list is closed before the new one takes its name: Windows refuses
  // to rename over a file that is open, whoever opened it and however.
  old.close();
  if (result == 0 && list.begun() && !list.finish().ok()) result = 3;
  return result;
}

// While the save waits for another program's, the window keeps answering, and
// Escape gives the save up (nothing written) and then ends the program.
bool keepWaitingForLock() { return kitAnswerWhileWaiting() == 0; }

// Adds the entry of these lines on top of the list, under the list's lock.
int saveEntry(const std::string& newest) {
  ListLock lock;
  if (!lock.take(kSetupListLockFileName, kLockWaitMilliseconds, keepWaitingForLock).ok()) return 3;
  // Every save holds the lock, so a temporary file of the list is one whose save was killed.
  removeUnfinishedSaves(kSetupListTempPrefix);
  return saveLockedList(newest);
}

}  // namespace

int saveSetup() {
  if (!app.sheet) return 3;
  SavedEntry entry;
  if (!currentEntry(entry)) return 3;
  std::string newest;
  appendSavedEntry(entry, newest);
  return saveEntry(newest);
}

int addNewestEntryOf(const char* path) {
  std::string newest;
  {
    ReadListFile other;
    if (!other.open(path).ok()) return 3;
    ListLineReader reader(other.file());
    int count = 0;
    // The newest entry, read whole and checked as loading it would.
    if (!readListTop(reader, count) || count < 1 || !passCountLine(reader)) return 1;
    reader.capture = &newest;
    SavedEntryReader entry(EntryCheck::Whole);
    if (!readEntry(reader, entry).ok()) return 1;
  }
  return saveEntry(newest);
}

int readSetupEntry(std::FILE* file, SavedSet& set, int index) {
  ListLineReader reader(file);
  SavedEntryReader entry(EntryCheck::Listed);
  if ((index == 0 && reader.next() != LineRead::Taken) || !readEntry(reader, entry).ok()) return 1;
  set = entry.listed();
  return 0;
}

namespace {

// The first kMaxSavedSets entries of the list file into sets.
Status readListFile(SavedSet (&sets)[kMaxSavedSets], int& count) {
  ReadListFile list;
  const Status opened = list.open(kSetupListFileName);
  if (!opened.ok()) return Status::failure("cannot read the saved setups in the working directory: " + opened.reason());
  count = 0;
  bool read = false;
  {
    ListLineReader reader(list.file());
    read = readListTop(reader, count);
  }
  count = std::min(count, kMaxSavedSets);
  for (int i = 0; i < count && read; ++i) read = readSetupEntry(list.file(), sets[i], i) == 0;
  if (!read) return Status::failure(std::string(kSetupListFileName) + ": damaged, its entries cannot be read");
  return Status::success();
}

Status readSetupListStatus() {
  SavedSet sets[kMaxSavedSets];
  int count = 0;
  const Status read = readListFile(sets, count);
  if (!read.ok()) return read;
  std::copy(sets, sets + count, app.savedSets);
  app.savedSetCount = count;
  return Status::success();
}

}  // namespace

Status checkSetupListFile(const char* path) {
  ReadListFile list;
  const Status opened = list.open(path);
  if (!opened.ok()) return opened;
  ListLineReader reader(list.file());
  int count = 0;
  // As a save reads the list it keeps, every entry listed checked whole: a
  // list taken here is one the next save keeps.
  const bool sound = readListTop(reader, count) && passCountLine(reader) &&
                     copyEntries(reader, count, std::min(count, kMaxSavedSets)) == 0;
  if (!sound) return Status::failure(std::string(path) + ": damaged, or an entry of it would not load");
  return Status::success();
}

int readSetupList() { return readSetupListStatus().ok() ? 0 : 1; }

Status readSavedEntry(int k, SavedEntry& saved, bool withFlags) {
  ReadListFile list;
  const Status opened = list.open(kSetupListFileName);
  if (!opened.ok()) return opened;
  ListLineReader reader(list.file());
  int count = 0;
  if (!readListTop(reader, count)) return Status::failure(std::string(kSetupListFileName) + ": damaged");
  if (k < 1 || k > count) return Status::failure(std::string(kSetupListFileName) + ": no entry " + std::to_string(k));
  SavedEntryReader entry(EntryCheck::Whole, withFlags);
  if (!passCountLine(reader) || !reader.skip(static_cast<long>(k - 1) * kEntryLines)) {
    return Status::failure(std::string(kSetupListFileName) + ": damaged before entry " + std::to_string(k));
  }
  if (const Status read = readEntry(reader, entry); !read.ok()) {
    return Status::failure(std::string(kSetupListFileName) + ": entry " + std::to_string(k) + ": " + read.reason());
  }
  saved = std::move(entry.entry());
  return Status::success();
}

// An entry that fails here is refused as unreadable, when its row is chosen
// and again when it is applied (the file may have changed in between).
int readChosenDetails(int k) {
  SavedEntry entry;
  if (!readSavedEntry(k, entry).ok()) return 1;
  std::memset(app.chosenName, 0, sizeof app.chosenName);
  std::memset(app.chosenComment, 0, sizeof app.chosenComment);
  entry.name.copy(app.chosenName, sizeof app.chosenName - 1);
  entry.comment.copy(app.chosenComment, sizeof app.chosenComment - 1);
  app.chosenSizeX = entry.sheetWidth;
  app.chosenSizeY = entry.sheetHeight;
  app.chosenCols = entry.animation.grid.cols;
  app.chosenRows = entry.animation.grid.rows;
  return 0;
}

int readChosenSetup(int k) {
  SavedEntry entry;
  if (!readSavedEntry(k, entry, true).ok()) return 1;
  // Its split must still be the chosen one.
  const GridGeometry& grid = entry.animation.grid;
  if (grid.cols != app.chosenCols || grid.rows != app.chosenRows) return 1;
  putAnimation(entry.animation);
  app.gridLead = entry.gridSaved ? GridAsGiven : CountsLead;
  app.sequence[kPlaybackEnteredSlot] = entry.playbackEntered;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = entry.registered.release();
  app.loadedCellFlagCount = app.cols * app.rows;
  return 0;
}

Status countSavedSetups(int& count) {
  SavedSet sets[kMaxSavedSets];
  return readListFile(sets, count);
}
