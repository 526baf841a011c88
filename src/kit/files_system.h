// What each platform's files backend gives the door besides the calls of
// files.h. Not for the screens.
#pragma once

#include <cstdint>
#include <string>

#include "kit/files.h"
#include "kit/status.h"

// A save (finishSave) has put a new file in path's place: where the program
// runs in a web page, the page is told (save_notice_web.cpp), as it keeps the
// list in the browser's storage; elsewhere saved files stay where they are.
void announceSaved(const char* path);

// The system's look at a name, which fileStamp takes through the hooks.
FileStamp systemFileStamp(const char* path);

// Makes a new empty file of a new name in path's folder, named after path's
// last part, with the permissions any new file of the user's gets; made is its
// path. The reason names path.
Status makeUniqueFile(const char* path, std::string& made);
// The same, named namePrefix followed by characters chosen to make the name
// new; namePrefix names a place in path's folder.
Status makePrefixedUniqueFile(const char* path, const char* namePrefix, std::string& made);
// How many characters each backend puts after a prefix to make a name new.
constexpr size_t kUniqueCharacters = 6;
// Whether name is one that a backend made from namePrefix: the prefix and six
// letters or digits (the characters mkstemp chooses from).
bool isUniqueName(const std::string& name, const std::string& namePrefix);
// The folder holding a path and the path's last part ("." when it has no folder).
void splitPath(const std::string& path, std::string& folder, std::string& name);

// The lock file at path, opened for locking and made when missing; handle is
// the platform's handle of it.
Status openLockFile(const char* path, std::intptr_t& handle);
// Takes the open lock file's exclusive lock when no one holds it, without
// waiting; taken says whether it did. The reason of a failure names path.
Status tryLockExclusive(std::intptr_t handle, const char* path, bool& taken);
// Closes the lock file, which lets go of its lock.
void closeLockFile(std::intptr_t handle);

// The door's locking steps, alike on every platform (files.cpp), over the three
// calls above; systemFileHooks hands them out.
Status lockExclusiveStep(const char* lockPath, int waitMilliseconds, FileLock& lock, KeepWaiting keepWaiting);
void unlockStep(FileLock& lock);
