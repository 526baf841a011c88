// The files door's steps that read the same on every platform: they go through
// the hooks (files_posix.cpp gives the system's) and standard streams.
#include <cerrno>
#include <cstring>
#include <string>

#include "kit/files.h"
#include "kit/files_system.h"

namespace {

FileHooks& hooks() {
  static FileHooks current = systemFileHooks();
  return current;
}

// The failure of the stream call that just failed on path.
Status streamFailure(const std::string& path) { return Status::failure(path + ": " + std::strerror(errno)); }

}  // namespace

void setFileHooks(const FileHooks& replacement) { hooks() = replacement; }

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

Status beginSave(const char* path, FileSave& save) {
  std::string tempPath;
  Status made = makeUniqueFile(path, tempPath);
  if (!made.ok()) return made;
  Status opened = beginSave(path, tempPath.c_str(), save);
  if (!opened.ok()) static_cast<void>(hooks().remove(tempPath.c_str()));
  return opened;
}

Status beginSave(const char* path, const char* tempPath, FileSave& save) {
  std::FILE* file = nullptr;
  Status opened = openForWriting(tempPath, file);
  if (!opened.ok()) return opened;
  save.file = file;
  save.path = path;
  save.tempPath = tempPath;
  return Status::success();
}

// The steps in this order, each only after the one before succeeded: a write
// that failed on the way shows at the flush; only a complete file reaches the
// disk, and only a file on the disk takes path's place.
Status finishSave(FileSave& save) {
  Status result = std::fflush(save.file) != 0 || std::ferror(save.file) ? streamFailure(save.path)
                                                                         : hooks().syncToDisk(save.file, save.path.c_str());
  if (std::fclose(save.file) != 0 && result.ok()) result = streamFailure(save.path);
  save.file = nullptr;
  if (result.ok()) result = hooks().rename(save.tempPath.c_str(), save.path.c_str());
  if (!result.ok()) static_cast<void>(hooks().remove(save.tempPath.c_str()));
  return result;
}

void abandonSave(FileSave& save) {
  std::fclose(save.file);
  save.file = nullptr;
  // A temporary file that cannot be removed is only left over; path is untouched.
  static_cast<void>(hooks().remove(save.tempPath.c_str()));
}

Status renameFile(const char* from, const char* to) { return hooks().rename(from, to); }

Status removeFile(const char* path) { return hooks().remove(path); }
