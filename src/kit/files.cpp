// The files door's steps that read the same on every platform: they go through
// the hooks (each platform's backend gives the system's) and standard streams.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "kit/files.h"
#include "kit/files_system.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

FileHooks& hooks() {
  static FileHooks current = systemFileHooks();
  return current;
}

// Paths are UTF-8 inside the program; std::filesystem takes them as such only
// through char8_t (a plain string would be read in Windows' ANSI code page).
std::filesystem::path filesystemPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string programText(const std::u8string& text) { return std::string(text.begin(), text.end()); }

// The failure of the stream call that just failed on path.
Status streamFailure(const std::string& path) { return Status::failure(path + ": " + std::strerror(errno)); }

}  // namespace

void setFileHooks(const FileHooks& replacement) { hooks() = replacement; }

FileStamp fileStamp(const char* path) { return hooks().stamp(path); }

Status openRegularFile(const char* path, std::FILE*& file) { return hooks().openRegular(path, file); }

Status checkRegularFile(const char* path) {
  std::FILE* file = nullptr;
  Status opened = openRegularFile(path, file);
  if (opened.ok()) std::fclose(file);
  return opened;
}

Status readWholeFile(const char* path, std::string& bytes) {
  std::FILE* file = nullptr;
  Status opened = openRegularFile(path, file);
  if (!opened.ok()) return opened;
  std::string read;
  char block[1 << 16];
  size_t count = 0;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) read.append(block, count);
  const bool failed = std::ferror(file) != 0;
  Status result = failed ? streamFailure(path) : Status::success();
  std::fclose(file);
  if (result.ok()) bytes = std::move(read);
  return result;
}

Status openForReading(const char* path, std::FILE*& file) { return hooks().openForReading(path, file); }

Status openForWriting(const char* path, std::FILE*& file) { return hooks().openForWriting(path, file); }

Status closeWrittenFile(std::FILE* file, const char* path) {
  bool failed = std::fflush(file) != 0 || std::ferror(file);
  Status result = failed ? streamFailure(path) : Status::success();
  if (std::fclose(file) != 0 && result.ok()) result = streamFailure(path);
  return result;
}

void writeSystemLineEnds(std::FILE* file) {
#ifdef _WIN32
  _setmode(_fileno(file), _O_TEXT);
#else
  static_cast<void>(file);  // POSIX streams write lines as they are
#endif
}

namespace {

// Opens the temporary file that makeUniqueFile made at tempPath; removes it when that fails.
Status openSave(const char* path, const std::string& tempPath, FileSave& save) {
  std::FILE* file = nullptr;
  Status opened = openForWriting(tempPath.c_str(), file);
  if (!opened.ok()) {
    static_cast<void>(hooks().remove(tempPath.c_str()));
    return opened;
  }
  save.file = file;
  save.path = path;
  save.tempPath = tempPath;
  return Status::success();
}

}  // namespace

Status beginSave(const char* path, FileSave& save) {
  std::string tempPath;
  Status made = makeUniqueFile(path, tempPath);
  return made.ok() ? openSave(path, tempPath, save) : made;
}

Status beginPrefixedSave(const char* path, const char* tempPrefix, FileSave& save) {
  std::string tempPath;
  Status made = makePrefixedUniqueFile(path, tempPrefix, tempPath);
  return made.ok() ? openSave(path, tempPath, save) : made;
}

// The steps in this order, each only after the one before succeeded: a write
// that failed on the way shows at the flush; only a complete file reaches the
// disk, only a file on the disk takes path's place, and the save is done once
// the folder's entry naming it is on the disk too (until then a power cut can
// bring the old file back).
Status finishSave(FileSave& save) {
  Status result = std::fflush(save.file) != 0 || std::ferror(save.file) ? streamFailure(save.path)
                                                                         : hooks().syncToDisk(save.file, save.path.c_str());
  if (std::fclose(save.file) != 0 && result.ok()) result = streamFailure(save.path);
  save.file = nullptr;
  if (result.ok()) result = hooks().rename(save.tempPath.c_str(), save.path.c_str());
  if (!result.ok()) {
    static_cast<void>(hooks().remove(save.tempPath.c_str()));
    return result;
  }
  announceSaved(save.path.c_str());
  return hooks().syncFolder(save.path.c_str());
}

void abandonSave(FileSave& save) {
  std::fclose(save.file);
  save.file = nullptr;
  // A temporary file that cannot be removed is only left over; path is untouched.
  static_cast<void>(hooks().remove(save.tempPath.c_str()));
}

std::string pathFromFolderOf(const std::string& file, const std::string& target) {
  const std::filesystem::path folder = filesystemPath(file).lexically_normal().parent_path();
  const std::filesystem::path normal = filesystemPath(target).lexically_normal();
  const std::filesystem::path relative = normal.lexically_relative(folder);
  return programText((relative.empty() ? normal : relative).generic_u8string());
}

std::string fileNameStem(const std::string& path) { return programText(filesystemPath(path).stem().u8string()); }

std::string pathBeside(const std::string& file, const std::string& name) {
  return programText((filesystemPath(file).parent_path() / filesystemPath(name)).generic_u8string());
}

Status renameFile(const char* from, const char* to) { return hooks().rename(from, to); }

Status removeFile(const char* path) { return hooks().remove(path); }

Status lockFileExclusive(const char* lockPath, int waitMilliseconds, FileLock& lock, KeepWaiting keepWaiting) {
  return hooks().lockExclusive(lockPath, waitMilliseconds, lock, keepWaiting);
}

void unlockFile(FileLock& lock) { hooks().unlock(lock); }

// Looks again every few milliseconds: a holder lets go within a save's time,
// and between looks the program sleeps.
bool isUniqueName(const std::string& name, const std::string& namePrefix) {
  if (name.size() != namePrefix.size() + kUniqueCharacters || name.compare(0, namePrefix.size(), namePrefix) != 0) {
    return false;
  }
  for (size_t i = namePrefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

Status lockExclusiveStep(const char* lockPath, int waitMilliseconds, FileLock& lock, KeepWaiting keepWaiting) {
  constexpr std::chrono::milliseconds kLookInterval{10};
  std::intptr_t handle = FileLock::kNone;
  Status opened = openLockFile(lockPath, handle);
  if (!opened.ok()) return opened;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    bool taken = false;
    Status tried = tryLockExclusive(handle, lockPath, taken);
    if (tried.ok() && taken) {
      lock.handle = handle;
      return tried;
    }
    if (tried.ok() && std::chrono::steady_clock::now() >= giveUp) {
      tried = Status::failure(std::string(lockPath) + ": still held by another program after " +
                              std::to_string(waitMilliseconds) + " ms");
    } else if (tried.ok() && keepWaiting && !keepWaiting()) {
      tried = Status::failure(std::string(lockPath) + ": held by another program, and the wait was given up");
    }
    if (!tried.ok()) {
      closeLockFile(handle);
      return tried;
    }
    std::this_thread::sleep_for(kLookInterval);
  }
}

void unlockStep(FileLock& lock) {
  if (lock.handle == FileLock::kNone) return;
  closeLockFile(lock.handle);
  lock.handle = FileLock::kNone;
}
