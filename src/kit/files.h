// The files door: the only code that looks at, opens, reads, saves, renames,
// removes or locks a file, or lists a folder. One backend per platform
// (files_posix.cpp, files_win32.cpp); the rest of the program names files by
// their paths and never sees the system's calls.
//
// A failure's reason names the path it concerns and says what went wrong in
// the system's words, ready to print: "walk.png: No such file or directory".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/status.h"

// --- looking at a name --------------------------------------------------------

enum class FileKind {
  Missing,      // nothing has the name
  Unreachable,  // the name cannot be looked at: no permission, a loop of links
  Regular,
  Folder,
  Other,  // a named pipe, a device, a socket
};

// A file as one look at its name saw it, without opening it: a named pipe or a
// folder in the file's place is seen for what it is without waiting on it. Two
// looks at an unchanged file give equal stamps; any change to it, or another
// file put in its place, gives a different one.
struct FileStamp {
  FileKind kind = FileKind::Missing;
  long long size = 0;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;
  unsigned long long fileId = 0;    // which file of its volume
  unsigned long long volumeId = 0;  // which volume
  bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const char* path);

// path made absolute against the working directory; path itself when that
// cannot be done.
std::string absolutePath(const std::string& path);
// The way from the folder holding file to target, with forward slashes:
// "walk.png", "sheets/walk.png", "../sheets/walk.png". Both paths absolute;
// target as it stands when no relative way leads there (another drive).
std::string pathFromFolderOf(const std::string& file, const std::string& target);
// path's file name without its extension: "walk" for "sheets/walk.png".
std::string fileNameStem(const std::string& path);
// The path of a file called name in the folder holding file: "out/walk.png"
// for "out/walk.tres", "walk.png" for "walk.tres".
std::string pathBeside(const std::string& file, const std::string& name);

// A path as the system hands one over (a dropped file), written as the program
// writes paths: '/' between names.
std::string programPath(const char* systemPath);

// --- reading --------------------------------------------------------------------

// Opens a regular file for reading, at once: a named pipe, a folder or a device
// is refused without being waited on ("not a regular file", "Is a directory"),
// also when it takes the name between the look and the opening.
Status openRegularFile(const char* path, std::FILE*& file);
// Whether openRegularFile would take the file now; nothing stays open.
Status checkRegularFile(const char* path);
// A regular file's bytes, read whole.
Status readWholeFile(const char* path, std::string& bytes);
// Opens a file for reading as it stands, whatever kind it is.
Status openForReading(const char* path, std::FILE*& file);

// --- writing --------------------------------------------------------------------

// Opens path for writing from its start, made empty, created when missing.
Status openForWriting(const char* path, std::FILE*& file);
// Closes a file opened by openForWriting. A write that failed on the way (a
// full disk) shows here, as the reason of the failure.
Status closeWrittenFile(std::FILE* file, const char* path);

// From here on, each '\n' written to file ends its line as the system's text
// files' lines end: "\r\n" on Windows (the C library's text mode), '\n' as
// written elsewhere. For files that people open in the system's own editors;
// called before anything is written.
void writeSystemLineEnds(std::FILE* file);

// A file saved whole or not at all: written under a temporary name beside
// path, and put in path's place only once it is complete and on the disk.
// Until then path is as it was, whatever fails.
struct FileSave {
  std::FILE* file = nullptr;  // the temporary file, open for writing
  std::string path;
  std::string tempPath;
};
// Opens a temporary file of a new name, in path's folder, with the permissions
// any new file of the user's gets.
Status beginSave(const char* path, FileSave& save);
// The same, the temporary file named tempPrefix followed by characters chosen
// to make the name new; tempPrefix names a place in path's folder.
Status beginPrefixedSave(const char* path, const char* tempPrefix, FileSave& save);
// Flushes the temporary file to the disk, closes it, renames it over path and
// puts the folder's new entry on the disk: only then does a power cut keep the
// new file. On failure before the rename the temporary file is removed and the
// reason names path; when only the folder could not be synced, the new file is
// in path's place but may not survive a power cut, and the reason names the folder.
Status finishSave(FileSave& save);
// Closes and removes the temporary file; path is left as it was.
void abandonSave(FileSave& save);

// Removes the temporary files of saves begun with tempPrefix that never
// finished: a save killed on the way leaves its file behind. Only for a caller
// holding the lock that every such save holds, as it would take a running
// save's file from under it.
void removeUnfinishedSaves(const char* tempPrefix);

// --- locking ----------------------------------------------------------------------

// An exclusive lock that programs saving the same files take in turn: held
// through an open lock file, which stays in place when the lock is let go (a
// lock file removed and made again would let two programs lock different files
// of one name). The system lets go of it when the program ends, however it ends.
struct FileLock {
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle = kNone;  // the platform's handle of the open lock file
};
// Between two looks at a lock held by another program: false ends the wait.
using KeepWaiting = bool (*)();
// Takes the lock of lockPath, made when missing, waiting for another holder to
// let go of it for at most waitMilliseconds; past that, or once keepWaiting
// (when given) says no more, it fails, and lock holds nothing.
Status lockFileExclusive(const char* lockPath, int waitMilliseconds, FileLock& lock,
                         KeepWaiting keepWaiting = nullptr);
// Lets go of a lock that lockFileExclusive took.
void unlockFile(FileLock& lock);

// --- renaming, removing, folders -----------------------------------------------

// Moves from over to, replacing what to named; the reason names to.
Status renameFile(const char* from, const char* to);
Status removeFile(const char* path);
// A new empty folder of a new name beside path, with the permissions any new
// folder of the user's gets.
Status makeTempFolder(const char* path, std::string& folder);
// The names in a folder, "." and ".." left out.
Status listFolder(const char* folder, std::vector<std::string>& names);
// Removes a folder the program made and the files in it, as far as it can.
void removeFolderAndFiles(const char* folder);

// --- the seam ---------------------------------------------------------------------

// The steps through which the door looks, opens, syncs, renames, removes and locks. A
// program or a test may put its own in place, for instance to make a save's
// sync fail as a failing disk would; writes go to the streams that the opening
// steps hand out, so a stream of the test's own can fail them too.
// setFileHooks(systemFileHooks()) puts the system's steps back.
struct FileHooks {
  FileStamp (*stamp)(const char* path);
  Status (*openRegular)(const char* path, std::FILE*& file);
  Status (*openForReading)(const char* path, std::FILE*& file);
  Status (*openForWriting)(const char* path, std::FILE*& file);
  // What was handed to the system for file (flushed), on the disk; the reason names path.
  Status (*syncToDisk)(std::FILE* file, const char* path);
  // The reason names to, the name being replaced.
  Status (*rename)(const char* from, const char* to);
  // The entries of the folder holding path (a rename into it), on the disk; the reason names the folder.
  Status (*syncFolder)(const char* path);
  Status (*remove)(const char* path);
  Status (*lockExclusive)(const char* lockPath, int waitMilliseconds, FileLock& lock, KeepWaiting keepWaiting);
  void (*unlock)(FileLock& lock);
};

FileHooks systemFileHooks();
void setFileHooks(const FileHooks& hooks);
