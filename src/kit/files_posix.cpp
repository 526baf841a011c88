// The files door on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kit/files.h"
#include "kit/files_system.h"

namespace {

// The failure of the system call that just failed on path.
Status systemFailure(const std::string& path, int error = errno) {
  return Status::failure(path + ": " + std::strerror(error));
}

Status notRegular(const char* path) { return Status::failure(std::string(path) + ": not a regular file"); }

// New files and folders get the permissions any other program's would: all that the umask allows.
mode_t allowedMode(mode_t wanted) {
  const mode_t mask = umask(0);
  umask(mask);
  return wanted & ~mask;
}

// mkstemp and mkdtemp put characters of their choice in place of these.
constexpr char kUniqueMark[] = "XXXXXX";
static_assert(sizeof kUniqueMark - 1 == kUniqueCharacters);

// A name for a new file or folder beside path: ".NAME.XXXXXX", for mkstemp and mkdtemp.
std::string uniqueNameTemplate(const char* path) {
  std::string folder, name;
  splitPath(path, folder, name);
  return folder + "/." + name + "." + kUniqueMark;
}

Status makeFileFromTemplate(const char* path, std::string name, std::string& made) {
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return systemFailure(path);
  fchmod(descriptor, allowedMode(0666));
  close(descriptor);
  made = name;
  return Status::success();
}

// The name is looked at first, as opening a named pipe would wait for a
// writer; it is opened without waiting, and what was opened is looked at
// again, as another file may have taken the name in between.
Status openRegular(const char* path, std::FILE*& file) {
  struct stat named {};
  if (stat(path, &named) != 0) return systemFailure(path);
  if (S_ISDIR(named.st_mode)) return systemFailure(path, EISDIR);
  if (!S_ISREG(named.st_mode)) return notRegular(path);
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return systemFailure(path);
  struct stat opened {};
  Status result = fstat(descriptor, &opened) != 0 ? systemFailure(path)
                  : !S_ISREG(opened.st_mode)      ? notRegular(path)
                                                  : Status::success();
  if (result.ok()) {
    file = fdopen(descriptor, "rb");
    if (file) return result;
    result = systemFailure(path);
  }
  close(descriptor);
  return result;
}

Status openStream(const char* path, const char* mode, std::FILE*& file) {
  file = std::fopen(path, mode);
  return file ? Status::success() : systemFailure(path);
}

Status openForReadingStep(const char* path, std::FILE*& file) { return openStream(path, "rb", file); }

Status openForWritingStep(const char* path, std::FILE*& file) { return openStream(path, "wb", file); }

Status syncToDiskStep(std::FILE* file, const char* path) {
  return fsync(fileno(file)) == 0 ? Status::success() : systemFailure(path);
}

Status renameStep(const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
  // A web page's file system keeps a file renamed over in its cache of names,
  // where it shows again once the name is removed: the name is freed first.
  // Nothing else runs in the page between the two steps.
  struct stat source {};
  if (stat(from, &source) == 0 && S_ISREG(source.st_mode)) static_cast<void>(unlink(to));
#endif
  return std::rename(from, to) == 0 ? Status::success() : systemFailure(to);
}

// A file system that keeps no folder on a disk of its own refuses to sync one
// (EINVAL): its entries need nothing more.
Status syncFolderStep(const char* path) {
  std::string folder, name;
  splitPath(path, folder, name);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return systemFailure(folder);
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  const int error = errno;
  close(descriptor);
  return synced ? Status::success() : systemFailure(folder, error);
}

Status removeStep(const char* path) { return std::remove(path) == 0 ? Status::success() : systemFailure(path); }

}  // namespace

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

FileHooks systemFileHooks() {
  return FileHooks{systemFileStamp, openRegular,    openForReadingStep, openForWritingStep, syncToDiskStep,
                   renameStep,      syncFolderStep, removeStep,         lockExclusiveStep,  unlockStep};
}

FileStamp systemFileStamp(const char* path) {
  FileStamp stamp;
  struct stat info {};
  if (stat(path, &info) != 0) {
    stamp.kind = errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unreachable;
    return stamp;
  }
  stamp.kind = S_ISREG(info.st_mode) ? FileKind::Regular : S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
  stamp.size = info.st_size;
  stamp.modifiedSeconds = info.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
  stamp.fileId = info.st_ino;
  stamp.volumeId = info.st_dev;
  return stamp;
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

std::string programPath(const char* systemPath) { return systemPath; }

Status makeUniqueFile(const char* path, std::string& made) {
  return makeFileFromTemplate(path, uniqueNameTemplate(path), made);
}

Status makePrefixedUniqueFile(const char* path, const char* namePrefix, std::string& made) {
  return makeFileFromTemplate(path, std::string(namePrefix) + kUniqueMark, made);
}

void removeUnfinishedSaves(const char* tempPrefix) {
  std::string folder, namePrefix;
  splitPath(tempPrefix, folder, namePrefix);
  std::vector<std::string> names;
  if (!listFolder(folder.c_str(), names).ok()) return;
  for (const std::string& name : names) {
    // One that cannot be removed is only left over a while longer.
    if (isUniqueName(name, namePrefix)) static_cast<void>(removeFile((folder + "/" + name).c_str()));
  }
}

Status openLockFile(const char* path, std::intptr_t& handle) {
  // Reading is all flock needs, so a lock file made by another user who shares
  // the folder serves as well; a named pipe in its place is not waited on.
  const int descriptor = open(path, O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, allowedMode(0666));
  if (descriptor < 0) return systemFailure(path);
  handle = descriptor;
  return Status::success();
}

Status tryLockExclusive(std::intptr_t handle, const char* path, bool& taken) {
  const int descriptor = static_cast<int>(handle);
  int result = 0;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  taken = result == 0;
  return taken || errno == EWOULDBLOCK ? Status::success() : systemFailure(path);
}

void closeLockFile(std::intptr_t handle) { close(static_cast<int>(handle)); }

Status makeTempFolder(const char* path, std::string& folder) {
  std::string name = uniqueNameTemplate(path);
  if (!mkdtemp(name.data())) return systemFailure(path);
  chmod(name.c_str(), allowedMode(0777));
  folder = name;
  return Status::success();
}

Status listFolder(const char* folder, std::vector<std::string>& names) {
  DIR* dir = opendir(folder);
  if (!dir) return systemFailure(folder);
  names.clear();
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return Status::success();
}

void removeFolderAndFiles(const char* folder) {
  std::vector<std::string> names;
  if (listFolder(folder, names).ok()) {
    for (const std::string& name : names) static_cast<void>(removeFile((std::string(folder) + "/" + name).c_str()));
  }
  rmdir(folder);
}
