/*
 * Runs the setup list's save, list, load, check and add operations on real files in a temporary
 * folder and compares the results byte for byte. Entry values are turned into list text by
 * entryText and listText, while useAsCurrent puts the same values into the global app, from which
 * saveSetup writes. Reading goes in the program's order: readSetupList fills the rows shown,
 * readChosenDetails takes one entry's details, and readChosenSetup loads its split, order and
 * flags. Failed operations are checked for what they leave alone, both on disk and in app. Faults
 * in opening or writing the temporary list come from replaced file hooks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/files.h"
#include "list/setup_list.h"
#include "model/app_state.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The list operations use relative names, so each test runs in its own folder.
struct WorkingDirectory {
  // The old folder is stored by the initializer, before the body moves to the new one, so the
  // destructor can go back.
  explicit WorkingDirectory(const fs::path& path) : previous(fs::current_path()) { fs::current_path(path); }
  ~WorkingDirectory() { fs::current_path(previous); }
  fs::path previous;
};

// One list entry as plain values, used both to write list files and to fill app. Nothing here
// checks the values, so a test can also describe an entry that must be refused.
struct Entry {
  std::string name;
  int sizeX = 0;
  int sizeY = 0;
  int cols = 1;
  int rows = 1;
  // Cell numbers count from 1, since 0 ends the order.
  std::vector<int> order;  // the slots before the first 0
  std::vector<int> flags;
  std::string comment;
  int flagSlot = 0;  // slot 109
};

std::string joined(const std::vector<int>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(values[i]);
  }
  return text;
}

// Pads the order with zeros to the full line and then sets the flag slot: {2, 1} becomes 2, 1 and
// 108 zeros when the flag is 0.
std::vector<int> sequenceOf(const Entry& e) {
  std::vector<int> sequence = e.order;
  sequence.resize(kSequenceSlots, 0);
  sequence[kPlaybackEnteredSlot] = e.flagSlot;
  return sequence;
}

// Nine lines ending in LF, the form the reading tests put on disk. The header line takes 7 bytes
// with its line end, which the tests that cut into this text count on.
std::string entryText(const Entry& e) {
  return "<-><->\n" + e.name + "\n" + std::to_string(e.sizeX) + "\n" + std::to_string(e.sizeY) + "\n" +
         std::to_string(e.cols) + "\n" + std::to_string(e.rows) + "\n" + joined(sequenceOf(e)) + "\n" +
         joined(e.flags) + "\n" + e.comment + "\n";
}

// The count normally matches the entries, but a test can declare another one to build a list that
// promises more or fewer than it holds.
std::string listText(const std::vector<Entry>& entries, std::optional<long long> count = std::nullopt) {
  std::string text = "<-><->\n" + std::to_string(count.value_or(static_cast<long long>(entries.size()))) + "\n";
  for (const Entry& e : entries) text += entryText(e);
  return text;
}

// Entries that differ by index, so a lost or swapped one shows in the comparison. Entry 0 is 10 x
// 20, split 2 x 1, with order 1 2 and flags 1 0; entry 1 is 11 x 20, split 2 x 2, with order 2 2
// and flags 0 1 0 0.
Entry oldEntry(int i) {
  Entry e;
  e.name = "old" + std::to_string(i) + ".png";
  e.sizeX = 10 + i;
  e.sizeY = 20;
  e.cols = 2;
  e.rows = 1 + i % 3;
  e.order = {1 + i % 2, 2};
  e.flags.assign(static_cast<size_t>(e.cols * e.rows), 0);
  e.flags[static_cast<size_t>(i % 2)] = 1;
  e.comment = "comment " + std::to_string(i);
  return e;
}

std::vector<Entry> oldEntries(int count) {
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) entries.push_back(oldEntry(i));
  return entries;
}

// Expects text with bare LF ends; a CR already there would be doubled.
std::string withCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A list as a save on this system writes it: on Windows its lines end in CR
// LF, as the lines of the system's text files do.
std::string asSaved(const std::string& text) {
#ifdef _WIN32
  return withCrlf(text);
#else
  return text;
#endif
}

bool exists(const char* name) { return fs::exists(name); }

// Whether a temporary list is in the working folder, whatever its name.
bool hasTemporaryList() {
  const std::string prefix = kSetupListTempPrefix;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    // rfind with position 0 can match only at the start of the name, so this asks whether the name
    // begins with the prefix.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// What the save's opening of its temporary list meets, through the files door's hooks.
enum class TempFault { None, CannotOpen, Full };
// Kept outside the hook because the hook's arguments are only a path and a file, with no room for
// the fault wanted.
TempFault tempFault = TempFault::None;

Status openForWritingWithFault(const char* path, std::FILE*& file) {
  const std::string name = fs::path(path).filename().string();
  // Only names that begin with the temporary prefix meet the fault. The other files a save opens
  // for writing still go through the system's hook, so a failure can be put down to the temporary
  // list alone.
  if (tempFault == TempFault::None || name.rfind(kSetupListTempPrefix, 0) != 0) {
    return systemFileHooks().openForWriting(path, file);
  }
  if (tempFault == TempFault::CannotOpen) return Status::failure(std::string(path) + ": Is a directory");
  // Opening succeeds here and the writes fail later for want of room, which takes the save down
  // another path than a failed opening.
  return systemFileHooks().openForWriting("/dev/full", file);
}

// Holds the fault for one scope. It starts from the system's hooks and replaces just the opening
// for writing; the destructor restores them, as they are shared by the whole process and would
// reach later tests.
struct TempFaultHooks {
  explicit TempFaultHooks(TempFault fault) {
    tempFault = fault;
    FileHooks hooks = systemFileHooks();
    hooks.openForWriting = openForWritingWithFault;
    setFileHooks(hooks);
  }
  ~TempFaultHooks() {
    tempFault = TempFault::None;
    setFileHooks(systemFileHooks());
  }
};

class SetupList : public ::testing::Test {
 protected:
  // app is global, so each test starts from a fresh state and not from what the test before it
  // left.
  SetupList() { app = AppState{}; }
  ~SetupList() override {
    // The buffers are freed before app is reset, since the reset drops the only pointers to them.
    // loadedCellFlags is allocated by a load, or by a test with malloc, and so goes back through
    // free.
    freeCurrent();
    std::free(app.loadedCellFlags);
    app = AppState{};
  }

  void freeCurrent() {
    std::free(app.sheet);
    std::free(app.cells);
    // Cleared so that a second call frees nothing twice: useAsCurrent calls this first, and the
    // destructor calls it again.
    app.sheet = nullptr;
    app.cells = nullptr;
  }

  // Makes e the setup that saveSetup writes.
  void useAsCurrent(const Entry& e) {
    freeCurrent();
    // The zeroed block also ends the name, as only its characters are copied in, without a
    // terminator.
    app.sheet = static_cast<ImageEntry*>(std::calloc(1, sizeof(ImageEntry)));
    std::memcpy(app.sheet->name, e.name.data(), e.name.size());
    app.sheet->sizeX = e.sizeX;
    app.sheet->sizeY = e.sizeY;
    app.cols = e.cols;
    app.rows = e.rows;
    app.cellArrayCount = e.cols * e.rows;
    app.cells = static_cast<CellEntry*>(std::calloc(static_cast<size_t>(app.cellArrayCount), sizeof(CellEntry)));
    // The entry must have a flag for each cell, cols x rows of them, or this reads past its
    // vector.
    for (int i = 0; i < app.cellArrayCount; ++i) app.cells[i].flag = e.flags[static_cast<size_t>(i)];
    const std::vector<int> sequence = sequenceOf(e);
    // All the slots are copied, zeros included, so nothing of a longer order set earlier in the
    // same test stays behind.
    std::copy(sequence.begin(), sequence.end(), app.sequence);
    std::memcpy(app.commentText, e.comment.data(), e.comment.size());
  }

  TempDir dir;
  // Declared after dir because it is built from dir's path. Members are destroyed in reverse
  // order, so the process leaves the folder before dir itself goes.
  WorkingDirectory cwd{dir.path};
};

// The setup saved over existing lists. Its name, size and comment match none of the old entries,
// so its place at the top is plain in the result, and its order names cell 3 twice.
Entry currentEntry() {
  Entry e;
  e.name = "now.png";
  e.sizeX = 90;
  e.sizeY = 30;
  e.cols = 3;
  e.rows = 1;
  e.order = {3, 1, 3};
  e.flags = {1, 0, 1};
  e.comment = "newest";
  return e;
}

TEST_F(SetupList, FirstSaveWritesTheOneEntryList) {
  Entry walk;
  walk.name = "walk.png";
  walk.sizeX = 64;
  walk.sizeY = 32;
  walk.cols = 2;
  walk.rows = 1;
  walk.order = {2, 1};
  walk.flags = {1, 1};
  walk.comment = "No Comment";
  useAsCurrent(walk);

  ASSERT_EQ(saveSetup(), 0);

  std::string sequence = "2 1";
  // Two cells and 108 zeros make the 110 numbers of an order line. The expected text is spelled
  // out here and does not depend on entryText.
  for (int i = 0; i < 108; ++i) sequence += " 0";
  const std::string expected = "<-><->\n1\n<-><->\nwalk.png\n64\n32\n2\n1\n" + sequence + "\n1 1\nNo Comment\n";
  EXPECT_EQ(readFile(kSetupListFileName), asSaved(expected));
  EXPECT_FALSE(hasTemporaryList());
  // With no earlier list the save leaves no sub file; the saves over an existing list in the next
  // test leave one equal to the list.
  EXPECT_FALSE(exists(kSetupListSubFileName));
}

TEST_F(SetupList, SaveKeepsTheNewestTwentyEntries) {
  struct Case {
    long long declared;
    int present;
    int kept;
  };
  // The new entry takes one of the 20 places, so 19 old ones stay at most. The last count does not
  // fit in 32 bits and must act as a large number, neither wrapping round nor being refused, even
  // though only 20 entries are there.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {19, 19, 19}, {20, 20, 19}, {25, 25, 19}, {99999999999, 20, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.declared));
    const std::vector<Entry> old = oldEntries(c.present);
    writeFile(kSetupListFileName, listText(old, c.declared));
    useAsCurrent(currentEntry());

    ASSERT_EQ(saveSetup(), 0);

    std::vector<Entry> expected = {currentEntry()};
    expected.insert(expected.end(), old.begin(), old.begin() + c.kept);
    EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText(expected)));
    EXPECT_EQ(readFile(kSetupListSubFileName), asSaved(listText(expected)));
    EXPECT_FALSE(hasTemporaryList());
  }
}

TEST_F(SetupList, FailedSaveLeavesTheListAsItWas) {
  const std::string entry = entryText(oldEntry(0));
  // The search starts before the final line end and finds the one that closes the flags line, so
  // the cut text is the entry without its comment line.
  const std::string lastLineCut = entry.substr(0, entry.rfind('\n', entry.size() - 2) + 1);
  struct Case {
    const char* label;
    std::optional<std::string> list;
    const char* blocked;  // a folder standing where a file is to be written
    // In the table a save returns 1 for a list it finds damaged, and 3 when the list ends too
    // early or a file cannot be opened or written.
    int result;
    // Whether readSetupList works after the failed save. With no list at all it does not, so those
    // cases say false too.
    bool listReadable;
    const char* full = nullptr;  // a file whose writes fail for want of room
    TempFault tempFault = TempFault::None;
  };
  const Case cases[] = {
      {"no list, temporary file cannot be opened", std::nullopt, nullptr, 3, false, nullptr, TempFault::CannotOpen},
      {"empty", "", nullptr, 1, false},
      {"bad header", "<->\n1\n" + entry, nullptr, 1, false},
      {"header only", "<-><->\n", nullptr, 1, false},
      {"count not a number", "<-><->\nx\n" + entry, nullptr, 1, false},
      {"negative count", "<-><->\n-1\n", nullptr, 1, false},
      {"a sign alone", "<-><->\n+\n1\n" + entry, nullptr, 1, false},
      {"entry line missing", "<-><->\n2\n" + entry + lastLineCut, nullptr, 3, false},
      {"sub file blocked", "<-><->\n1\n" + entry, kSetupListSubFileName, 3, true},
      {"temporary file cannot be opened", "<-><->\n1\n" + entry, nullptr, 3, true, nullptr, TempFault::CannotOpen},
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // a file whose writes fail for want of room is Linux's /dev/full
      {"no list, temporary file full", std::nullopt, nullptr, 3, false, nullptr, TempFault::Full},
      {"sub file full", "<-><->\n1\n" + entry, nullptr, 3, true, kSetupListSubFileName},
      {"temporary file full", "<-><->\n1\n" + entry, nullptr, 3, true, nullptr, TempFault::Full},
#endif
#ifndef __EMSCRIPTEN__  // a web page's file system takes a folder as a lock file, and nobody can put one there
      {"lock file blocked", "<-><->\n1\n" + entry, kSetupListLockFileName, 3, true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // remove_all is used because an earlier case may have left a folder or a link under these
    // names. For a link it removes the link and not what it points to.
    fs::remove_all(kSetupListFileName);
    fs::remove_all(kSetupListSubFileName);
    fs::remove_all(kSetupListLockFileName);
    if (c.list) writeFile(kSetupListFileName, *c.list);
    if (c.blocked) fs::create_directory(c.blocked);
    if (c.full) fs::create_symlink("/dev/full", c.full);
    useAsCurrent(currentEntry());

    {
      // The inner block ends the fault before the checks below, so they run with the system's
      // hooks.
      TempFaultHooks hooks(c.tempFault);
      EXPECT_EQ(saveSetup(), c.result);
    }

    if (c.list) {
      EXPECT_EQ(readFile(kSetupListFileName), *c.list);
    } else {
      // A failed first save must not leave a new or partial list behind.
      EXPECT_FALSE(exists(kSetupListFileName));
    }
    EXPECT_FALSE(hasTemporaryList());
    EXPECT_EQ(readSetupList(), c.listReadable ? 0 : 1);
  }
}

// The count is a decimal number after any white space, line ends included,
// with an optional sign; the rest of its line is ignored.
TEST_F(SetupList, CountIsReadAsWritten) {
  const std::string entry = entryText(oldEntry(0));
  const char* const countLines[] = {"1abc", "+1", "\n1", " 1 entries", "\r\n\t 1", "\n\n+1x", "01", "1 2"};
  for (const char* countLine : countLines) {
    SCOPED_TRACE(countLine);
    // "1 2" still counts one entry, and "\r\n\t 1" puts the number on a later line than usual; the
    // first entry starts only after the line that holds the number.
    const std::string list = "<-><->\n" + std::string(countLine) + "\n" + entry;
    writeFile(kSetupListFileName, list);

    ASSERT_EQ(readSetupList(), 0);
    ASSERT_EQ(app.savedSetCount, 1);
    EXPECT_EQ(std::string(app.savedSets[0].name), oldEntry(0).name);
    ASSERT_EQ(readChosenDetails(1), 0);
    ASSERT_EQ(readChosenSetup(1), 0);
    EXPECT_EQ(app.sequenceCount, 2);

    useAsCurrent(currentEntry());
    ASSERT_EQ(saveSetup(), 0);
    // The save writes the count afresh as a plain 2, whatever form it was read in.
    EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText({currentEntry(), oldEntry(0)})));
  }
}

// A list and the outcome of saving over it. The same lists serve the test of saves and the test of
// offered lists, so both must agree on what is damaged.
struct ListCase {
  const char* label;
  std::string list;
  int saveResult = 1;  // what a save over it returns
};

// Lists that would lose an entry, or keep one that can never load again.
std::vector<ListCase> damagedLists() {
  // Damages one thing in entry 1, which is otherwise sound, so that a refusal has a single cause.
  // The entry has four cells: an order of cell 7 is outside the split, and flags[3] is its last
  // flag.
  auto broken = [](void (*edit)(Entry&)) {
    Entry e = oldEntry(1);
    edit(e);
    return entryText(e);
  };
  const std::string zero = entryText(oldEntry(0));
  const std::string one = entryText(oldEntry(1));
  std::string twenty;
  for (const Entry& e : oldEntries(20)) twenty += entryText(e);
  // The longest line a list can hold is the flags of a 999 x 999 split: 998001 digits, each
  // followed by a blank or the line end, 1996002 bytes. This text has one byte more before its own
  // line end.
  const std::string tooLong(999 * 999 * 2 + 1, 'x');
  // The texts with a count too low would lose the uncounted entries when the list is rewritten.
  // The name case splits entry 0 after its 7-byte header line to put the long text before the
  // name. The binary text is given its length because it contains zero bytes, which would
  // otherwise end it early.
  return {
      {"count 0, two entries", "<-><->\n0\n" + zero + one},
      {"count 1, two entries", "<-><->\n1\n" + zero + one},
      {"count 20, twenty-one entries", "<-><->\n20\n" + twenty + one},
      {"an uncounted entry after other lines", "<-><->\n1\n" + zero + "\n\n" + one},
      {"size 0", "<-><->\n2\n" + zero + broken([](Entry& e) { e.sizeX = 0; })},
      {"cols 1000", "<-><->\n2\n" + zero + broken([](Entry& e) { e.cols = 1000; })},
      {"a cell beyond the split", "<-><->\n2\n" + zero + broken([](Entry& e) { e.order = {7}; })},
      {"no cell in the order", "<-><->\n2\n" + zero + broken([](Entry& e) { e.order = {}; })},
      {"too few flags", "<-><->\n2\n" + zero + broken([](Entry& e) { e.flags.pop_back(); })},
      {"flag 2", "<-><->\n2\n" + zero + broken([](Entry& e) { e.flags[0] = 2; })},
      {"a name line longer than any of a list", "<-><->\n1\n" + zero.substr(0, 7) + tooLong + "\n" + zero.substr(7)},
      {"a count line longer than any of a list", "<-><->\n1" + tooLong + "\n" + zero},
      {"an uncounted line longer than any of a list", "<-><->\n1\n" + zero + tooLong + "\n"},
      {"a damaged entry past the first", "<-><->\n3\n" + zero + broken([](Entry& e) { e.flags[3] = 2; }) +
                                             entryText(oldEntry(2))},
      {"fewer entries than its count", "<-><->\n3\n" + zero + one, 3},
      {"empty", ""},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
}

// A save that would lose an entry, or keep one that can never load again,
// finds the list damaged: it fails and leaves the file as it was.
TEST_F(SetupList, SaveRefusesADamagedList) {
  for (const ListCase& c : damagedLists()) {
    SCOPED_TRACE(c.label);
    writeFile(kSetupListFileName, c.list);
    useAsCurrent(currentEntry());

    EXPECT_EQ(saveSetup(), c.saveResult);

    // Compared inside EXPECT_TRUE so that a failure does not print both texts, some of which are
    // about two million characters long.
    EXPECT_TRUE(readFile(kSetupListFileName) == c.list);
    EXPECT_FALSE(hasTemporaryList());
  }
}

// A list offered in place of the stored one is checked as a save checks the
// list it keeps: the lists a save refuses are refused, those it keeps are
// taken, and the file offered is left as it was.
TEST_F(SetupList, AnOfferedListIsTakenOnlyWhenASaveWouldKeepIt) {
  std::vector<ListCase> cases = damagedLists();
  // Marks where the sound lists begin: everything appended after this point must be accepted. A
  // new damaged case therefore belongs in damagedLists, and a new sound one below.
  const size_t damagedCount = cases.size();
  std::string twentyTwo;
  for (const Entry& e : oldEntries(22)) twentyTwo += entryText(e);
  cases.push_back({"one entry", listText({oldEntry(0)})});
  cases.push_back({"twenty entries", listText(oldEntries(20))});
  cases.push_back({"count 22, entries past the twentieth unread", "<-><->\n22\n" + twentyTwo});
  cases.push_back({"blank lines at the end", listText({oldEntry(0)}) + "\n\n"});
  cases.push_back({"CR LF line ends", withCrlf(listText({oldEntry(0), oldEntry(1)}))});
  const char* const offered = "offered.txt";
  for (size_t i = 0; i < cases.size(); ++i) {
    const ListCase& c = cases[i];
    SCOPED_TRACE(c.label);
    const bool sound = i >= damagedCount;
    writeFile(offered, c.list);

    EXPECT_EQ(checkSetupListFile(offered).ok(), sound);

    EXPECT_TRUE(readFile(offered) == c.list);
    // The save agrees.
    writeFile(kSetupListFileName, c.list);
    useAsCurrent(currentEntry());
    // Only success or failure is compared, since a save answers with 1 for some damaged lists and
    // 3 for others.
    EXPECT_EQ(saveSetup() == 0, sound);
  }
}

// A list kept elsewhere gets the newest entry of another list on top, as a
// save adds the current setup's; a damaged entry or list changes nothing.
TEST_F(SetupList, NewestEntryOfAnotherListIsAddedAsASaveAddsOne) {
  const Entry newest = currentEntry();
  Entry damaged = newest;
  // The entry is split 3 x 1, so cell 9 does not exist.
  damaged.order = {9};
  std::vector<Entry> twenty = oldEntries(20);
  std::vector<Entry> newestAndNineteen = {newest};
  // The new entry and the first 19 of the old twenty make 20 again; the oldest one drops out.
  newestAndNineteen.insert(newestAndNineteen.end(), twenty.begin(), twenty.begin() + 19);
  struct Case {
    const char* label;
    std::optional<std::string> stored;  // the list before; none: no list yet
    std::string offered;
    int result;
    // A case without this text must give a stored list, because the check below then compares the
    // file with it.
    std::optional<std::string> after;  // none: as it was
  };
  // Only the first entry of the offered list is taken: with no list stored, the result holds the
  // newest entry alone, without entry 7 that follows it. When that first entry is damaged, the
  // sound one below it is not taken in its place.
  const Case cases[] = {
      {"no list yet", std::nullopt, listText({newest, oldEntry(7)}), 0, asSaved(listText({newest}))},
      {"a list of two", listText({oldEntry(0), oldEntry(1)}), listText({newest}), 0,
       asSaved(listText({newest, oldEntry(0), oldEntry(1)}))},
      {"a list of twenty", listText(twenty), listText({newest}), 0, asSaved(listText(newestAndNineteen))},
      {"the offered list's newest entry damaged", listText({oldEntry(0)}), listText({damaged, newest}), 1, std::nullopt},
      {"an offered list without entries", listText({oldEntry(0)}), "<-><->\n0\n", 1, std::nullopt},
      {"an empty file offered", listText({oldEntry(0)}), "", 1, std::nullopt},
      {"the list damaged", damagedLists()[0].list, listText({newest}), 1, std::nullopt},
  };
  const char* const offered = "offered.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The case before leaves its list in the folder, and the case without one must start with
    // none.
    fs::remove(kSetupListFileName);
    if (c.stored) writeFile(kSetupListFileName, *c.stored);
    writeFile(offered, c.offered);

    EXPECT_EQ(addNewestEntryOf(offered), c.result);

    if (c.after) {
      EXPECT_EQ(readFile(kSetupListFileName), *c.after);
    } else {
      // Reached only when the add was refused; the stored list must still have its exact bytes,
      // including its LF ends.
      EXPECT_TRUE(readFile(kSetupListFileName) == *c.stored);
    }
    EXPECT_TRUE(readFile(offered) == c.offered);
    EXPECT_FALSE(hasTemporaryList());
  }
}

// What a save may pass over without losing anything: entries past the newest
// 20 that the count holds (they were never listed), a comment that looks like
// an entry header, and blank lines after the last entry.
TEST_F(SetupList, SaveKeepsWhatTheListShows) {
  Entry headerComment = oldEntry(1);
  // The comment is the ninth line of its entry, so it has to be recognized by its place and not by
  // its text.
  headerComment.comment = "<-><->";
  std::string twentyTwo;
  for (const Entry& e : oldEntries(21)) twentyTwo += entryText(e);
  // Entry 1 is 11 pixels wide, so this turns its width line into 0. As the 22nd entry it is past
  // what a list shows, and the save must not stop at it.
  twentyTwo += entryText(oldEntry(1)).replace(entryText(oldEntry(1)).find("\n11\n"), 4, "\n0\n");  // would not load
  struct Case {
    const char* label;
    std::string list;
    std::vector<Entry> kept;
  };
  // Of the 22 entries the first 19 stay under the new one, so the damaged last one is not carried
  // over.
  std::vector<Entry> nineteen = oldEntries(19);
  const Case cases[] = {
      {"count 22, entries 21 and 22 dropped", "<-><->\n22\n" + twentyTwo, nineteen},
      {"a comment that reads as a header", listText({oldEntry(0), headerComment}), {oldEntry(0), headerComment}},
      {"blank lines at the end", listText({oldEntry(0)}) + "\n\n", {oldEntry(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(kSetupListFileName, c.list);
    useAsCurrent(currentEntry());

    ASSERT_EQ(saveSetup(), 0);

    std::vector<Entry> expected = {currentEntry()};
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
    EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText(expected)));
  }
}

// A line longer than any a list holds makes it unreadable, without the line
// being held whole.
TEST_F(SetupList, OverlongLinesMakeTheListUnreadable) {
  // Made of the digit 1, one byte over the longest flags line, so in the count and flags lines the
  // characters themselves are allowed ones and the length is what must be noticed.
  const std::string tooLong(999 * 999 * 2 + 1, '1');
  const std::string good = entryText(oldEntry(0));
  struct Case {
    const char* label;
    std::string list;
  };
  // The count line begins with a valid 1 before the long text. For the name, the search from byte
  // 7 skips the header line and finds the end of the name line; for the flags, the text is cut
  // just before entry 0's "1 0" line.
  const Case cases[] = {
      {"count line", "<-><->\n1 " + tooLong + "\n" + good},
      {"name line", "<-><->\n1\n<-><->\n" + tooLong + good.substr(good.find('\n', 7))},
      {"flags line", "<-><->\n1\n" + good.substr(0, good.rfind("\n1 0\n") + 1) + tooLong + "\ncomment 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(kSetupListFileName, c.list);
    EXPECT_EQ(readSetupList(), 1);
    EXPECT_EQ(readChosenDetails(1), 1);
  }
}

// Temporary lists left by saves that were killed are removed by the next save;
// other files named like the list are left alone.
TEST_F(SetupList, LeftoverTemporaryListsAreRemoved) {
  const std::string prefix = kSetupListTempPrefix;
  // Names that come close to a temporary list's but must survive: one without the prefix, one with
  // five characters after it, and one with six characters followed by an extension. The two names
  // removed have exactly six letters or digits.
  const std::string others[] = {std::string(kSetupListFileName) + ".bak", prefix + "notes", prefix + "a1b2c3.txt"};
  for (const bool listExists : {false, true}) {
    SCOPED_TRACE(listExists ? "with a list" : "without a list");
    // The first round leaves a list behind, so it is removed before each round and written again
    // only where the round needs one.
    fs::remove(kSetupListFileName);
    if (listExists) writeFile(kSetupListFileName, listText({oldEntry(0)}));
    for (const char* unique : {"Xy09ab", "000000"}) writeFile(prefix + unique, "<-><->\n1\n" + std::string(100000, 'z'));
    for (const std::string& other : others) writeFile(other, "kept");
    useAsCurrent(currentEntry());

    ASSERT_EQ(saveSetup(), 0);

    std::vector<Entry> expected = {currentEntry()};
    // Clearing the leftovers must not touch the real list: its entry is still kept below the new
    // one.
    if (listExists) expected.push_back(oldEntry(0));
    EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText(expected)));
    for (const char* unique : {"Xy09ab", "000000"}) EXPECT_FALSE(exists((prefix + unique).c_str())) << unique;
    for (const std::string& other : others) EXPECT_EQ(readFile(other), "kept") << other;
  }
}

#ifndef _WIN32  // a list that cannot be opened: a link to itself
TEST_F(SetupList, AListThatCannotBeOpenedIsNotReplaced) {
  // Following a link to itself fails, but not as a missing file does. The save must tell the two
  // apart, as taking this for a first save would put a new list in place of the link.
  fs::create_symlink(kSetupListFileName, kSetupListFileName);
  useAsCurrent(currentEntry());

  EXPECT_EQ(saveSetup(), 3);
  // is_symlink looks at the link itself, so it can answer although the link leads nowhere.
  EXPECT_TRUE(fs::is_symlink(kSetupListFileName));
  EXPECT_FALSE(hasTemporaryList());
  EXPECT_EQ(readSetupList(), 1);
}
#endif

TEST_F(SetupList, CrlfLinesReadLikeLfLines) {
  Entry second = oldEntry(1);
  second.cols = 2;
  second.rows = 2;
  second.order = {4, 3};
  second.flags = {1, 0, 0, 1};
  const std::vector<Entry> entries = {oldEntry(0), second};
  for (const char* ending : {"LF", "CRLF"}) {
    SCOPED_TRACE(ending);
    const std::string lf = listText(entries, 2);
    writeFile(kSetupListFileName, std::string(ending) == "LF" ? lf : withCrlf(lf));

    ASSERT_EQ(readSetupList(), 0);
    ASSERT_EQ(app.savedSetCount, 2);
    // The rows shown count from 0, while readChosenDetails and readChosenSetup count from 1: row 1
    // here is entry 2 below.
    EXPECT_STREQ(app.savedSets[1].name, "old1.png");
    EXPECT_STREQ(app.savedSets[1].comment, "comment 1");
    // An exact match also shows that no CR was left at the end of the text.
    EXPECT_STREQ(app.savedSets[1].sizeXText, "11");
    EXPECT_STREQ(app.savedSets[1].rowsText, "2");

    ASSERT_EQ(readChosenDetails(2), 0);
    EXPECT_STREQ(app.chosenName, "old1.png");
    EXPECT_STREQ(app.chosenComment, "comment 1");
    EXPECT_EQ(app.chosenSizeX, 11);
    EXPECT_EQ(app.chosenSizeY, 20);
    ASSERT_EQ(readChosenSetup(2), 0);
    EXPECT_EQ(app.cols, 2);
    EXPECT_EQ(app.rows, 2);
    EXPECT_EQ(app.sequenceCount, 2);
    // All the slots are compared, so the zeros after the two cells and the flag slot are checked
    // as well.
    EXPECT_EQ(std::vector<int>(app.sequence, app.sequence + kSequenceSlots), sequenceOf(second));
    ASSERT_EQ(app.loadedCellFlagCount, 4);
    EXPECT_EQ(std::vector<int>(app.loadedCellFlags, app.loadedCellFlags + 4), second.flags);

    // A save writes the copied entries with this system's line ends.
    useAsCurrent(currentEntry());
    ASSERT_EQ(saveSetup(), 0);
    EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText({currentEntry(), oldEntry(0), second})));
  }
}

TEST_F(SetupList, ReadSetupEntryTakesTheListAfterItsCount) {
  Entry wide = oldEntry(0);
  wide.sizeX = 99999;
  wide.sizeY = 12345;
  wide.cols = 999;
  wide.rows = 1;
  wide.flags.assign(999, 1);
  writeFile(kSetupListFileName, listText({wide, oldEntry(1)}, 2));

  std::FILE* file = std::fopen(kSetupListFileName, "r");
  ASSERT_NE(file, nullptr);
  char header[100];
  int count = 0;
  ASSERT_NE(std::fgets(header, sizeof header, file), nullptr);
  // Stops right after the number, with the rest of the count line still unread; the first
  // readSetupEntry must get past it by itself.
  ASSERT_EQ(std::fscanf(file, "%d", &count), 1);
  SavedSet set{};
  EXPECT_EQ(readSetupEntry(file, set, 0), 0);
  EXPECT_STREQ(set.sizeXText, "99999");
  EXPECT_STREQ(set.sizeYText, "12345");
  EXPECT_STREQ(set.colsText, "999");
  EXPECT_STREQ(set.rowsText, "1");
  EXPECT_EQ(readSetupEntry(file, set, 1), 0);
  EXPECT_STREQ(set.name, "old1.png");
  EXPECT_STREQ(set.comment, "comment 1");
  // Index 2 is past the two entries. The read fails and leaves the set as the last good read
  // filled it.
  EXPECT_EQ(readSetupEntry(file, set, 2), 1);
  EXPECT_STREQ(set.name, "old1.png");
  std::fclose(file);
}

TEST_F(SetupList, HandEditedEntriesFailToLoadAndChangeNothing) {
  Entry good;
  good.name = "walk.png";
  good.sizeX = 64;
  good.sizeY = 32;
  good.cols = 2;
  good.rows = 2;
  good.order = {4, 3};
  good.flags = {1, 0, 1, 1};
  good.comment = "c";
  // An order that starts with cell 4, ends at slot 1, and has one stray number in a slot after
  // that.
  auto sequenceWith = [](int slot, int value) {
    std::vector<int> sequence(kSequenceSlots, 0);
    sequence[0] = 4;
    sequence[static_cast<size_t>(slot)] = value;
    return joined(sequence);
  };
  // One number short by itself; with " 0" added it is a full line with no cell in it, and with " 0
  // 0" it is one number too long.
  const std::string zeros109 = joined(std::vector<int>(109, 0));

  // Lines of the file: 0 header, 1 count, 2 entry header, 3 name, 4 sizeX,
  // 5 sizeY, 6 cols, 7 rows, 8 sequence, 9 flags, 10 comment.
  // Which reads fail besides readChosenSetup: the list reads the numbers and
  // texts of every entry; choosing an entry checks all of it.
  enum Fails { SetupOnly, Details, ListAndDetails };
  struct Case {
    const char* label;
    int line;
    std::optional<std::string> text;  // replaces span lines from line; none: they are removed
    Fails fails;
    // The entry to choose, counted from 1. Two cases replace the header with the same header,
    // leaving the file sound, so that only this number makes them fail.
    int k = 1;
    int span = 1;
  };
  // The last case stays consistent in itself: 4 x 1 has four cells like 2 x 2, so the order 4 3
  // and the four flags still fit. It is refused only because the split no longer matches the
  // details read before.
  const Case cases[] = {
      {"cols 0", 6, "0", ListAndDetails},
      {"cols 1000", 6, "1000", ListAndDetails},
      {"rows 0", 7, "0", ListAndDetails},
      {"size 0", 4, "0", ListAndDetails},
      {"size 100000", 5, "100000", ListAndDetails},
      {"size with a sign", 4, "+64", ListAndDetails},
      {"cols negative", 6, "-2", ListAndDetails},
      {"rows with text", 7, "2x", ListAndDetails},
      {"cols empty", 6, "", ListAndDetails},
      {"two numbers on the size line", 4, "64 32", ListAndDetails},
      {"entry header changed", 2, "<->", ListAndDetails},
      {"list count 0", 1, "0", Details},
      {"name line missing", 3, std::nullopt, ListAndDetails},
      {"comment line missing", 10, std::nullopt, ListAndDetails},
      {"k beyond the count", 0, "<-><->", Details, 2},
      {"k 0", 0, "<-><->", Details, 0},
      {"cell 0 before the end", 8, "4 0 3 " + joined(std::vector<int>(107, 0)), Details},
      {"cell beyond the split", 8, "4 5 " + joined(std::vector<int>(108, 0)), Details},
      {"number after the first 0", 8, sequenceWith(50, 2), Details},
      {"slot 107 after the first 0", 8, sequenceWith(107, 1), Details},
      {"slot 108 nonzero", 8, sequenceWith(108, 1), Details},
      {"109 cell numbers", 8, joined(std::vector<int>(109, 1)) + " 0", Details},
      {"slot 109 is 2", 8, sequenceWith(109, 2), Details},
      {"109 sequence numbers", 8, zeros109, Details},
      {"no cell in the order", 8, zeros109 + " 0", Details},
      {"111 sequence numbers", 8, zeros109 + " 0 0", Details},
      {"sequence with a sign", 8, "+4 " + joined(std::vector<int>(109, 0)), Details},
      {"3 flags", 9, "1 0 1", Details},
      {"5 flags", 9, "1 0 1 1 0", Details},
      {"flag 2", 9, "1 0 2 1", Details},
      {"flag with a sign", 9, "1 -0 1 1", Details},
      {"flags split by commas", 9, "1,0,1,1", Details},
      {"flags line missing", 9, std::nullopt, ListAndDetails},
      {"split changed since the details", 6, "4\n1", SetupOnly, 1, 2},
  };

  // Cells 9 and 8 are in no case's order, so a partly applied load would be seen.
  const std::vector<int> beforeSequence = [] {
    std::vector<int> s(kSequenceSlots, 0);
    s[0] = 9;
    s[1] = 8;
    return s;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines;
    std::string text = listText({good});
    // Each line of the text ends in LF, so the search finds an end each time and the loop stops
    // exactly at the end of the text.
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    // The lines are erased before the new text goes in, and one text may hold two lines: "4\n1"
    // takes the place of both split lines.
    lines.erase(lines.begin() + c.line, lines.begin() + c.line + c.span);
    if (c.text) lines.insert(lines.begin() + c.line, *c.text);
    text.clear();
    for (const std::string& line : lines) text += line + "\n";
    writeFile(kSetupListFileName, text);

    // The values put into app here differ from those of the file, so each check after the failed
    // reads can tell whether something was changed.
    std::free(app.loadedCellFlags);
    app.loadedCellFlags = static_cast<int*>(std::malloc(2 * sizeof(int)));
    app.loadedCellFlags[0] = 1;
    app.loadedCellFlags[1] = 0;
    int* const flagsBefore = app.loadedCellFlags;
    app.loadedCellFlagCount = 2;
    app.cols = 3;
    app.rows = 5;
    std::copy(beforeSequence.begin(), beforeSequence.end(), app.sequence);
    app.sequenceCount = 2;
    app.savedSetCount = 7;
    std::strcpy(app.chosenName, "before");

    const bool listFails = c.fails == ListAndDetails;
    const bool detailsFail = c.fails != SetupOnly;
    EXPECT_EQ(readSetupList(), listFails ? 1 : 0);
    if (listFails) {
      // A list that fails to read must leave the old count, so the rows already shown stay in use.
      EXPECT_EQ(app.savedSetCount, 7);
    }
    EXPECT_EQ(readChosenDetails(c.k), detailsFail ? 1 : 0);
    if (detailsFail) {
      EXPECT_STREQ(app.chosenName, "before");
    }
    // As if the details had been read from the file before it was edited.
    app.chosenCols = 2;
    // Set by hand because the details were refused in nearly all the cases. With the original
    // split in place, readChosenSetup has to find the fault in the file itself and not in a
    // missing choice.
    app.chosenRows = 2;
    EXPECT_EQ(readChosenSetup(c.k), 1);

    EXPECT_EQ(app.cols, 3);
    EXPECT_EQ(app.rows, 5);
    EXPECT_EQ(std::vector<int>(app.sequence, app.sequence + kSequenceSlots), beforeSequence);
    EXPECT_EQ(app.sequenceCount, 2);
    // The pointer itself must be the same: a refused load neither frees nor replaces the flags
    // already held.
    EXPECT_EQ(app.loadedCellFlags, flagsBefore);
    EXPECT_EQ(app.loadedCellFlagCount, 2);
    EXPECT_EQ(app.loadedCellFlags[0], 1);
  }
}

// Flags lines written otherwise than this program writes them still load, and
// still save, as long as each flag is a number of value 0 or 1.
TEST_F(SetupList, FlagsLinesWrittenByHandLoad) {
  const char* const lines[] = {"1  0 1 1", "01 0 1 1", "1 0 1 1 ", "\t1\t0 1 001", "1 00 1 1"};
  for (const char* flagsLine : lines) {
    SCOPED_TRACE(flagsLine);
    Entry e = oldEntry(0);
    e.cols = 2;
    e.rows = 2;
    e.flags = {1, 0, 1, 1};
    std::string text = listText({e});
    // The text searched for is 9 characters with both line ends. The order line starts with 1 2,
    // so only the flags line can match.
    text.replace(text.find("\n1 0 1 1\n"), 9, "\n" + std::string(flagsLine) + "\n");
    writeFile(kSetupListFileName, text);

    ASSERT_EQ(readChosenDetails(1), 0);
    ASSERT_EQ(readChosenSetup(1), 0);
    // "01" and "001" load as 1 and "00" as 0, so the value decides and not the number of digits.
    EXPECT_EQ(std::vector<int>(app.loadedCellFlags, app.loadedCellFlags + 4), e.flags);
    useAsCurrent(currentEntry());
    EXPECT_EQ(saveSetup(), 0);
  }
}

TEST_F(SetupList, EntriesAtTheLimitsLoad) {
  Entry full;
  full.name = "strip.png";
  full.sizeX = 99999;
  full.sizeY = 1;
  full.cols = 999;
  full.rows = 1;
  // The longest order there is: 108 entries, each naming the last of the 999 cells, followed by
  // the zero in slot 108 and the flag in slot 109.
  full.order.assign(kMaxSequenceEntries, 999);
  full.flagSlot = 1;
  full.flags.assign(999, 1);
  full.comment = "full";
  Entry single = oldEntry(2);
  single.order = {1};
  // Blanks around the count and the numbers are allowed; the rest of the count line is ignored.
  std::string text = listText({full, single});
  // The first "2" alone on a line is the count, as it stands before any entry. It becomes " 2  3",
  // which must still be read as 2.
  text.replace(text.find("\n2\n"), 3, "\n 2  3\n");
  text.replace(text.find("\n99999\n"), 7, "\n 99999 \n");
  writeFile(kSetupListFileName, text);

  ASSERT_EQ(readSetupList(), 0);
  ASSERT_EQ(app.savedSetCount, 2);
  // The blanks around the number in the file are not part of the text that is listed.
  EXPECT_STREQ(app.savedSets[0].sizeXText, "99999");

  ASSERT_EQ(readChosenDetails(1), 0);
  EXPECT_EQ(app.chosenSizeX, 99999);
  EXPECT_EQ(app.chosenCols, 999);
  ASSERT_EQ(readChosenSetup(1), 0);
  EXPECT_EQ(app.sequenceCount, kMaxSequenceEntries);
  EXPECT_EQ(std::vector<int>(app.sequence, app.sequence + kSequenceSlots), sequenceOf(full));
  EXPECT_EQ(app.loadedCellFlagCount, 999);

  ASSERT_EQ(readChosenDetails(2), 0);
  ASSERT_EQ(readChosenSetup(2), 0);
  // Loading the short entry after the full one must bring the count down from 108 to 1, and the
  // flags from 999 to the 6 of a 2 x 3 split.
  EXPECT_EQ(app.sequenceCount, 1);
  EXPECT_EQ(app.cols, single.cols);
  EXPECT_EQ(app.loadedCellFlagCount, single.cols * single.rows);
}

TEST_F(SetupList, Cp932NameAndCommentRoundTrip) {
  Entry japanese = currentEntry();
  japanese.name = "\x95\x5c\x8e\xa6\x83\x5c.png";   // 表示ソ.png: trail bytes that are '\\'
  japanese.comment = "\x83\x65\x83\x58\x83\x67";  // テスト
  useAsCurrent(japanese);

  ASSERT_EQ(saveSetup(), 0);
  // The bytes must come back unchanged, including the second bytes that equal a backslash, which
  // would be spoiled by treating them as escapes or path separators.
  EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText({japanese})));
  ASSERT_EQ(readSetupList(), 0);
  EXPECT_EQ(std::string(app.savedSets[0].name), japanese.name);
  EXPECT_EQ(std::string(app.savedSets[0].comment), japanese.comment);
  ASSERT_EQ(readChosenDetails(1), 0);
  EXPECT_EQ(std::string(app.chosenName), japanese.name);
  EXPECT_EQ(std::string(app.chosenComment), japanese.comment);
}

TEST_F(SetupList, LineEndsInANameOrCommentDoNotSplitTheEntry) {
  Entry odd = currentEntry();
  odd.name = "a\nb.png";
  odd.comment = "x\r\ny";
  useAsCurrent(odd);
  ASSERT_EQ(saveSetup(), 0);
  useAsCurrent(currentEntry());
  // The second save copies the odd entry from the file. A line end written inside its name or
  // comment would have given it more than nine lines, and this save would then meet a damaged
  // list.
  ASSERT_EQ(saveSetup(), 0);

  ASSERT_EQ(readSetupList(), 0);
  ASSERT_EQ(app.savedSetCount, 2);
  // The name ends at its first line end and the comment at its CR; the rest of each is dropped.
  EXPECT_STREQ(app.savedSets[1].name, "a");
  EXPECT_STREQ(app.savedSets[1].comment, "x");
}

TEST_F(SetupList, LongNamesAndCommentsAreCutAtACharacterBoundary) {
  std::string hyo75;
  // 75 characters of two bytes each, 150 bytes in all, well over the 99 that are kept.
  for (int i = 0; i < 75; ++i) hyo75 += "\x95\x5c";
  struct Case {
    std::string text;
    std::string kept;
  };
  // 99 bytes would cut the 50th character in half, so 49 characters, 98 bytes, stay. With an "a"
  // in front the same 49 end exactly at byte 99.
  const Case cases[] = {
      {hyo75, hyo75.substr(0, 98)},
      {"a" + hyo75, "a" + hyo75.substr(0, 98)},
      {std::string(150, 'x'), std::string(99, 'x')},
      {"ab\x95", "ab"},  // a lead byte that ends the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept.size());
    Entry e = oldEntry(0);
    e.name = c.text;
    e.comment = c.text;
    writeFile(kSetupListFileName, listText({e}));

    // The list and the chosen details must cut alike, or the entry would change its name on being
    // chosen.
    ASSERT_EQ(readSetupList(), 0);
    EXPECT_EQ(std::string(app.savedSets[0].name), c.kept);
    EXPECT_EQ(std::string(app.savedSets[0].comment), c.kept);
    ASSERT_EQ(readChosenDetails(1), 0);
    EXPECT_EQ(std::string(app.chosenName), c.kept);
    EXPECT_EQ(std::string(app.chosenComment), c.kept);
  }
}

TEST_F(SetupList, ListShowsAtMostTwentyEntries) {
  struct Case {
    long long declared;
    int present;
    int listed;
  };
  // Reading shows up to 20 old entries, one more than a save keeps, as no new entry needs a place.
  // The count beyond 32 bits is again held to 20.
  const Case cases[] = {{0, 0, 0}, {20, 20, 20}, {25, 25, 20}, {99999999999, 20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    writeFile(kSetupListFileName, listText(oldEntries(c.present), c.declared));
    ASSERT_EQ(readSetupList(), 0);
    ASSERT_EQ(app.savedSetCount, c.listed);
    for (int i = 0; i < c.listed; ++i) EXPECT_EQ(std::string(app.savedSets[i].name), oldEntry(i).name);
  }
}

TEST_F(SetupList, LongFlagsLinesSurviveSaveListAndLoad) {
  Entry big;
  big.name = "big.png";
  big.sizeX = 3200;
  big.sizeY = 3200;
  big.cols = 320;
  big.rows = 320;
  // 320 x 320 gives 102400 cells, so the first number names the very last cell and has six digits.
  big.order = {320 * 320, 1, 5000};
  // Flags in the pattern 1 0 0 make a line of 204799 characters. A flag lost or repeated anywhere
  // shifts the pattern and shows in the comparison.
  for (int i = 0; i < 320 * 320; ++i) big.flags.push_back(i % 3 == 0 ? 1 : 0);
  big.comment = "big";
  useAsCurrent(big);
  ASSERT_EQ(saveSetup(), 0);
  // A second save moves the long entry through the copy.
  useAsCurrent(currentEntry());
  // The first save wrote the flags from app; this one has to carry them over from the file, and
  // both must give the same bytes.
  ASSERT_EQ(saveSetup(), 0);
  EXPECT_EQ(readFile(kSetupListFileName), asSaved(listText({currentEntry(), big})));

  ASSERT_EQ(readSetupList(), 0);
  ASSERT_EQ(app.savedSetCount, 2);
  EXPECT_STREQ(app.savedSets[1].colsText, "320");
  EXPECT_STREQ(app.savedSets[1].comment, "big");
  ASSERT_EQ(readChosenDetails(2), 0);
  ASSERT_EQ(readChosenSetup(2), 0);
  EXPECT_EQ(app.cols, 320);
  EXPECT_EQ(app.rows, 320);
  EXPECT_EQ(app.sequenceCount, 3);
  EXPECT_EQ(std::vector<int>(app.sequence, app.sequence + kSequenceSlots), sequenceOf(big));
  ASSERT_EQ(app.loadedCellFlagCount, 320 * 320);
  EXPECT_EQ(std::vector<int>(app.loadedCellFlags, app.loadedCellFlags + 320 * 320), big.flags);
}

}  // namespace
