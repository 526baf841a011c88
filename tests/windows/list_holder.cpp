// Holds a file open as another Windows program might (an editor, an indexer, a virus scan):
// for reading, with read and write sharing but no delete sharing, so that no one can rename
// over it meanwhile. It holds it through the next save that takes the lock of LOCK_FILE, and
// HOLD_MS milliseconds past the moment it sees that save take it:
//   kavrin_list_holder FILE LOCK_FILE HOLD_MS
// It prints "holding" once the file is open and "let go" when it has closed it. Exit 0; 1 on
// wrong use or when FILE cannot be opened; 3 when no save took the lock within a minute (the
// hold then held nobody up).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  return result;
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Whether another program holds the lock: the first byte of the lock file, locked
// exclusively, as the program's saves lock it. Taken here, it is let go of at once.
bool lockHeldByAnother(HANDLE lockFile) {
  OVERLAPPED range{};
  if (LockFileEx(lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    UnlockFileEx(lockFile, 0, 1, 0, &range);
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kavrin_list_holder FILE LOCK_FILE HOLD_MS\n");
    return 1;
  }
  const DWORD holdMilliseconds = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  const HANDLE held = CreateFileW(wide(argv[1]).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE lockFile =
      CreateFileW(wide(argv[2]).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE || lockFile == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "kavrin_list_holder: cannot open %s or %s (error %lu)\n", argv[1], argv[2], GetLastError());
    return 1;
  }
  say("holding");
  constexpr ULONGLONG kWaitForSaveMilliseconds = 60000;
  const ULONGLONG giveUp = GetTickCount64() + kWaitForSaveMilliseconds;
  bool seen = false;
  while (!(seen = lockHeldByAnother(lockFile)) && GetTickCount64() < giveUp) Sleep(2);
  if (seen) Sleep(holdMilliseconds);
  CloseHandle(held);
  CloseHandle(lockFile);
  say("let go");
  if (!seen) std::fprintf(stderr, "kavrin_list_holder: no save took %s while %s was held\n", argv[2], argv[1]);
  return seen ? 0 : 3;
}
