// The saved-setup list file: up to 20 cell setups, newest first, in
// "Kavrin~animation_mode~.txt" in the working directory, and the setup in
// AppState saved to it and loaded from it. Its lines are saved_entry.h's, its
// file list_file.h's.
//
// The operations the screens call return 0 for success and non-zero for
// failure; the others return a Status that says why.
#pragma once

#include <cstdio>

#include "kit/status.h"
#include "list/saved_entry.h"
#include "model/app_state.h"

constexpr const char* kSetupListFileName = "Kavrin~animation_mode~.txt";
constexpr const char* kSetupListSubFileName = "Kavrin~animation_mode~sub.txt";
// The new list is written in full under a new name beginning with this, and
// then renamed over the list file.
constexpr const char* kSetupListTempPrefix = "Kavrin~animation_mode~.txt.tmp.";
// A save holds the lock of this file from reading the list to renaming the new
// one over it, so that programs saving at once take turns and each keeps the
// others' entries.
constexpr const char* kSetupListLockFileName = "Kavrin~animation_mode~.txt.lock";

// Adds the current setup as the newest entry; the list keeps the newest 20.
// Under the list's lock, so the list read is the one another program's save
// left. 0 saved; 1 the existing list is damaged: it does not begin with a
// header line and a count, an entry it keeps would not load, it holds more
// entries than its count says, or a line is longer than any of a list; 3 the
// lock was not had in time, a file could not be opened, read or written, or an
// entry ended early. On failure the list file is as it was.
int saveSetup();
// Adds the newest entry of the list file at path on top of the list, as
// saveSetup adds the current setup's (a list kept elsewhere gets the entry a
// save wrote here). 1 also when path's newest entry is missing or damaged;
// otherwise as saveSetup.
int addNewestEntryOf(const char* path);

// Reads entry number index (0-based) of a list whose header line and count
// were just read (for index 0 the rest of the count line is dropped first).
// 0 read; 1 the entry is missing, its number lines are not valid or it ends early.
int readSetupEntry(std::FILE* file, SavedSet& set, int index);

// Fills savedSets and savedSetCount (the first 20 entries at most). The count
// is a decimal number after any white space, line ends included, with an
// optional sign; the rest of its line is ignored.
// 0 read; 1 the list is missing or damaged, and savedSets are left as they were.
int readSetupList();
// Whether the file at path is a sound list, checked as a save checks the list
// it keeps: its header and count, every entry it lists read whole (numbers,
// order, flags, grid tail) and no entry beyond its count. Nothing is changed.
Status checkSetupListFile(const char* path);

// Fills chosenName, chosenComment, chosenSizeX/Y and chosenCols/Rows from
// entry k (1-based, newest first). The whole entry is checked, its order and
// flags too. 0 read; 1 failed, the chosen fields unchanged.
int readChosenDetails(int k);

// Applies entry k, read by readChosenDetails(k) before: cols, rows, sequence,
// sequenceCount and loadedCellFlags. The whole entry is checked first; 0
// applied; 1 failed (also when its split is no longer chosenCols x chosenRows),
// and then nothing is changed.
int readChosenSetup(int k);

// The entries the list file holds (at most 20), read as readSetupList
// reads them, saying why when it cannot be read.
Status countSavedSetups(int& count);
// Entry k (1 = newest), read whole and checked as loading it requires, saying
// why when it cannot be; its cells' flags too when withFlags.
Status readSavedEntry(int k, SavedEntry& saved, bool withFlags = false);
