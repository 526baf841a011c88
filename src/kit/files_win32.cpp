// The files door on Windows. Paths are UTF-8 inside the program, with '/'
// between names, and UTF-16 at the system's wide calls. Files are opened so
// that other programs may go on reading, writing, renaming and removing them,
// as they may on POSIX; streams are binary, so bytes are written as on Linux
// (text files' lines end in "\r\n" only where writeSystemLineEnds asks).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/files_system.h"
#include "kit/wide_text_win32.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The C library's words for the errors both systems have, so that a reason
// reads as on Linux; the system's own message for the rest.
std::string errorWords(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return std::strerror(EACCES);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::strerror(EEXIST);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_DIRECTORY:
      return std::strerror(ENOTDIR);
    default:
      break;
  }
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string words = length ? narrow(std::wstring(message, length)) : "system error " + std::to_string(error);
  if (message) LocalFree(message);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

Status systemFailure(const std::string& path, DWORD error = GetLastError()) {
  return Status::failure(path + ": " + errorWords(error));
}

Status notRegular(const char* path) { return Status::failure(std::string(path) + ": not a regular file"); }
Status isFolder(const char* path) { return Status::failure(std::string(path) + ": " + std::strerror(EISDIR)); }

bool isFolderAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A stream over an open handle; the stream owns it from then on.
Status streamOver(HANDLE handle, const char* path, bool writing, std::FILE*& file) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (writing ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return Status::failure(std::string(path) + ": " + std::strerror(errno));
  }
  file = _fdopen(descriptor, writing ? "wb" : "rb");
  if (file) return Status::success();
  const int error = errno;
  _close(descriptor);
  return Status::failure(std::string(path) + ": " + std::strerror(error));
}

HANDLE openHandle(const char* path, DWORD access, DWORD disposition) {
  return CreateFileW(widen(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Only a file on a disk is regular: a pipe, a console or a device is refused,
// also when it took the name after the look at it.
Status openRegular(const char* path, std::FILE*& file) {
  if (isFolderAttribute(GetFileAttributesW(widen(path).c_str()))) return isFolder(path);
  const HANDLE handle = openHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return systemFailure(path);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  if (!disk || !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return disk ? isFolder(path) : notRegular(path);
  }
  return streamOver(handle, path, false, file);
}

Status openForReadingStep(const char* path, std::FILE*& file) {
  const HANDLE handle = openHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return systemFailure(path);
  return streamOver(handle, path, false, file);
}

Status openForWritingStep(const char* path, std::FILE*& file) {
  const HANDLE handle = openHandle(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) return systemFailure(path);
  return streamOver(handle, path, true, file);
}

Status syncToDiskStep(std::FILE* file, const char* path) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return FlushFileBuffers(handle) ? Status::success() : systemFailure(path);
}

// Windows refuses to replace a file that another program has open: one that
// opened it without delete sharing (an editor, an indexer, a virus scan), and
// on most systems even one that shares it (another Kavrin reading the list).
// Such a program lets go within moments, so the replace is tried again for a
// while, far below the 10 s for which a program waiting on the lock that a
// save holds meanwhile waits.
constexpr DWORD kReplaceRetryMilliseconds = 50;
constexpr ULONGLONG kReplaceGiveUpMilliseconds = 2000;

bool heldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Replaces to as rename(2) does, and is on the disk when it returns.
Status renameStep(const char* from, const char* to) {
  const std::wstring wideFrom = widen(from);
  const std::wstring wideTo = widen(to);
  const ULONGLONG giveUp = GetTickCount64() + kReplaceGiveUpMilliseconds;
  for (;;) {
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Status::success();
    }
    const DWORD error = GetLastError();
    if (!heldByAnotherProgram(error) || GetTickCount64() >= giveUp) return systemFailure(to, error);
    Sleep(kReplaceRetryMilliseconds);
  }
}

// The replace is written through (renameStep), the folder's entry with it.
Status syncFolderStep(const char*) { return Status::success(); }

Status removeStep(const char* path) {
  return DeleteFileW(widen(path).c_str()) ? Status::success() : systemFailure(path);
}

// The folder of path, ending in a separator, and ".NAME." for a new name beside it.
std::string uniqueNamePrefix(const char* path) {
  std::string folder, name;
  splitPath(path, folder, name);
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "." + name + ".";
}

// namePrefix followed by six letters of a counter that starts at a value of
// this process and this moment; each new name is tried until make takes one.
// The reason of a failure names path.
template <typename Make>
Status makeUnique(const char* path, const std::string& namePrefix, std::string& made, Make make) {
  unsigned long long counter = GetTickCount64() * 7919ULL + GetCurrentProcessId();
  for (int attempt = 0; attempt < 1000; ++attempt, counter += 7919) {
    std::string candidate = namePrefix;
    for (unsigned long long left = counter, i = 0; i < kUniqueCharacters; ++i, left /= 26) {
      candidate += static_cast<char>('a' + left % 26);
    }
    if (make(widen(candidate))) {
      made = candidate;
      return Status::success();
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return systemFailure(path, error);
  }
  return systemFailure(path, ERROR_FILE_EXISTS);
}

bool makeNewFile(const std::wstring& candidate) {
  const HANDLE handle =
      CreateFileW(candidate.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

// The lock is the lock file's first byte (an OVERLAPPED of zeros names offset
// 0), which may lie past its end.
constexpr DWORD kLockedBytes = 1;

long long filetimeUnits(FILETIME time) {
  return static_cast<long long>(static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

}  // namespace

// The folder holding a path and the path's last part ("." when it has no
// folder; a root keeps its separator: "/", "C:/").
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
    return;
  }
  const bool root = slash == 0 || (slash == 2 && path[1] == ':');
  folder = path.substr(0, root ? slash + 1 : slash);
  name = path.substr(slash + 1);
}

FileHooks systemFileHooks() {
  return FileHooks{systemFileStamp, openRegular,    openForReadingStep, openForWritingStep, syncToDiskStep,
                   renameStep,      syncFolderStep, removeStep,         lockExclusiveStep,  unlockStep};
}

// The handle asks for no access, so looking does not open a pipe's end or
// keep anyone from the file; folders open with backup semantics.
FileStamp systemFileStamp(const char* path) {
  FileStamp stamp;
  const HANDLE handle = CreateFileW(widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    stamp.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                     ? FileKind::Missing
                     : FileKind::Unreachable;
    return stamp;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    stamp.kind = FileKind::Other;
  } else {
    stamp.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    stamp.size = static_cast<long long>(static_cast<unsigned long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    // FILETIME counts 100 ns steps from 1601; the stamp counts from 1970 as on POSIX.
    const long long units = filetimeUnits(info.ftLastWriteTime) - 116444736000000000LL;
    stamp.modifiedSeconds = units / 10000000;
    stamp.modifiedNanoseconds = units % 10000000 * 100;
    stamp.fileId = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.volumeId = info.dwVolumeSerialNumber;
  }
  CloseHandle(handle);
  return stamp;
}

// Windows writes '\\' between names and takes '/' as well.
std::string programPath(const char* systemPath) {
  std::string path = systemPath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string absolutePath(const std::string& path) {
  const std::wstring wide = widen(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return programPath(narrow(full).c_str());
}

Status makeUniqueFile(const char* path, std::string& made) {
  return makeUnique(path, uniqueNamePrefix(path), made, makeNewFile);
}

Status makePrefixedUniqueFile(const char* path, const char* namePrefix, std::string& made) {
  return makeUnique(path, namePrefix, made, makeNewFile);
}

void removeUnfinishedSaves(const char* tempPrefix) {
  std::string folder, namePrefix;
  splitPath(tempPrefix, folder, namePrefix);
  std::vector<std::string> names;
  if (!listFolder(folder.c_str(), names).ok()) return;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  for (const std::string& name : names) {
    // One that cannot be removed is only left over a while longer.
    if (isUniqueName(name, namePrefix)) static_cast<void>(removeFile((folder + name).c_str()));
  }
}

// Reading is all LockFileEx needs, so a lock file made by another user who
// shares the folder serves as well.
Status openLockFile(const char* path, std::intptr_t& handle) {
  const HANDLE opened = openHandle(path, GENERIC_READ, OPEN_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE) return systemFailure(path);
  handle = reinterpret_cast<std::intptr_t>(opened);
  return Status::success();
}

Status tryLockExclusive(std::intptr_t handle, const char* path, bool& taken) {
  OVERLAPPED range{};
  taken = LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     kLockedBytes, 0, &range) != 0;
  return taken || GetLastError() == ERROR_LOCK_VIOLATION ? Status::success() : systemFailure(path);
}

// Windows lets go of a closed handle's locks only at a moment of its own
// choosing, so the lock is let go of first.
void closeLockFile(std::intptr_t handle) {
  OVERLAPPED range{};
  UnlockFileEx(reinterpret_cast<HANDLE>(handle), 0, kLockedBytes, 0, &range);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

Status makeTempFolder(const char* path, std::string& folder) {
  return makeUnique(path, uniqueNamePrefix(path), folder,
                    [](const std::wstring& candidate) { return CreateDirectoryW(candidate.c_str(), nullptr) != 0; });
}

Status listFolder(const char* folder, std::vector<std::string>& names) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileW(widen(std::string(folder) + "/*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return systemFailure(folder);
  names.clear();
  do {
    if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0) {
      names.push_back(narrow(entry.cFileName));
    }
  } while (FindNextFileW(find, &entry));
  const DWORD error = GetLastError();
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? Status::success() : systemFailure(folder, error);
}

void removeFolderAndFiles(const char* folder) {
  std::vector<std::string> names;
  if (listFolder(folder, names).ok()) {
    for (const std::string& name : names) static_cast<void>(removeFile((std::string(folder) + "/" + name).c_str()));
  }
  RemoveDirectoryW(widen(folder).c_str());
}
