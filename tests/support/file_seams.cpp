// Linked into kavrin_seamed, the program as the tests of saves at once run it:
// the same program, with the files door's lock and sync steps watched and held
// through environment settings. kavrin itself reads none of them.
//   KAVRIN_SEAM_EVENTS=PATH       lines appended to PATH: "lock wait" when a lock
//                                 was not had at once, "sync" when a save's sync
//                                 step begins (the save then holds its lock)
//   KAVRIN_SEAM_SYNC_GATE=PATH    a save's sync step waits until PATH exists (at most 60 s)
//   KAVRIN_SEAM_SYNC_DELAY_MS=N   a save's sync step sleeps N ms first
//   KAVRIN_SEAM_LOCK_WAIT_MS=N    a lock is waited for at most N ms, in place of the program's bound
// While a lock is waited for, each time the program answers its window between
// two looks at the lock, "answer" is appended to the events;
//   KAVRIN_SEAM_ESCAPE_AT_ANSWER=N  Escape is pressed, as a user would, just before the Nth answer
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "kit/files.h"
#include "kit/headless.h"

namespace {

void recordEvent(const char* event) {
  const char* path = std::getenv("KAVRIN_SEAM_EVENTS");
  if (!path) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = std::string(event) + "\n";
  const bool whole = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  static_cast<void>(whole);  // an event that could not be written shows as a missing one
  close(fd);
}

int numberSetting(const char* name, int unset) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : unset;
}

KeepWaiting programKeepWaiting = nullptr;
int answers = 0;

bool countedKeepWaiting() {
  recordEvent("answer");
  if (++answers == numberSetting("KAVRIN_SEAM_ESCAPE_AT_ANSWER", 0)) headlessSetKey(KitKeyEscape, true);
  return programKeepWaiting();
}

Status watchedLock(const char* lockPath, int waitMilliseconds, FileLock& lock, KeepWaiting keepWaiting) {
  const FileHooks system = systemFileHooks();
  if (system.lockExclusive(lockPath, 0, lock, nullptr).ok()) return Status::success();
  recordEvent("lock wait");
  programKeepWaiting = keepWaiting;
  return system.lockExclusive(lockPath, numberSetting("KAVRIN_SEAM_LOCK_WAIT_MS", waitMilliseconds), lock,
                              keepWaiting ? countedKeepWaiting : nullptr);
}

Status heldSync(std::FILE* file, const char* path) {
  recordEvent("sync");
  std::this_thread::sleep_for(std::chrono::milliseconds(numberSetting("KAVRIN_SEAM_SYNC_DELAY_MS", 0)));
  if (const char* gate = std::getenv("KAVRIN_SEAM_SYNC_GATE")) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(gate) && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return systemFileHooks().syncToDisk(file, path);
}

[[maybe_unused]] const bool kSeamsInPlace = [] {
  FileHooks hooks = systemFileHooks();
  hooks.lockExclusive = watchedLock;
  hooks.syncToDisk = heldSync;
  setFileHooks(hooks);
  return true;
}();

}  // namespace
