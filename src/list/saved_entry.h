// One entry of the saved-setup list, read from and written to its lines, with
// no file and no global state. The list is a header line, its count, and the
// entries, newest first; an entry is 9 lines:
//   <-><->            its header, the list's header line too
//   walk.png          the sheet's file name (cp932)
//   64                the sheet's width, 1 to 99999 (up to five digits)
//   32                its height, the same
//   2                 the split across, 1 to 999 (up to three digits)
//   1 [tail]          the split down, the same; then the grid, holds and ping-pong (rows_tail.h)
//   1 2 0 ... 0 0     110 numbers: the order's cells, zeros, and the order's flag slot
//   1 1               the cells' registered flags, cols x rows of 0 or 1
//   No Comment        the comment (cp932)
// A name or comment keeps at most 99 bytes, never half a double-byte character.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/memory.h"
#include "kit/status.h"
#include "list/rows_tail.h"
#include "model/animation.h"
#include "model/app_state.h"

constexpr std::string_view kListHeaderLine = "<-><->";
constexpr int kEntryLines = 9;

struct SavedEntry {
  std::string name;     // cp932
  std::string comment;  // cp932
  int sheetWidth = 0;
  int sheetHeight = 0;
  // The grid is its counts' own when the entry saves no geometry; the speed
  // and the loop switch, which a list does not keep, as a new Animation has them.
  Animation animation;
  bool gridSaved = false;   // the rows line carries the geometry
  int playbackEntered = 0;  // the order's flag slot as saved (kPlaybackEnteredSlot)
  // One flag per cell, row by row: 1 registered in the order; read only when
  // asked. A block of the C heap, so that a load hands it to the state as it
  // stands (a split of a million cells has as many flags).
  std::unique_ptr<int[], FreeMemory> registered;
  long registeredCount = 0;
};

// Whether line is the list's or an entry's header line.
bool isHeaderLine(std::string_view line);
// How many leading bytes of a name or comment an entry keeps: at most 99,
// never half a double-byte character, and never past a line end.
size_t keptTextLength(std::string_view text);

// How much of an entry is read.
enum class EntryCheck {
  Listed,  // as the list shows it: the order's and the flags' lines are passed unread, the tail too
  Whole,   // as loading it requires: every line, the order within the split, the tail's grid cutting the sheet
};

// Reads one entry line by line, as the list hands its lines over: each line is
// checked as it comes, so a damaged entry is refused at its first bad line.
class SavedEntryReader {
 public:
  // With keepFlags, a Whole read keeps the flags in entry().registered.
  explicit SavedEntryReader(EntryCheck check, bool keepFlags = false) : check_(check), keepFlags_(keepFlags) {}
  // The next line of the entry, without its line end; on failure the reason
  // names the line, and the entry is not read on.
  Status take(std::string_view line);
  bool complete() const { return taken_ == kEntryLines; }
  // The entry read; its numbers as numbers.
  const SavedEntry& entry() const { return entry_; }
  SavedEntry& entry() { return entry_; }
  // The entry as the list screen shows it: the numbers as written ("007").
  const SavedSet& listed() const { return listed_; }

 private:
  Status takeRows(std::string_view line);
  Status takeOrder(std::string_view line);
  Status takeFlags(std::string_view line);

  EntryCheck check_;
  bool keepFlags_;
  int taken_ = 0;
  SavedEntry entry_;
  SavedSet listed_{};
  RowsTail tail_;
  bool tailGiven_ = false;
};

// The entry's 9 lines, each ended by '\n'.
void appendSavedEntry(const SavedEntry& entry, std::string& out);
