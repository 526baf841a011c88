// The file watch on Linux: inotify on the watched file's folder, its events
// filtered by the file's name.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/file_watch.h"
#include "kit/files_system.h"

namespace {

// What happens to the name: a writer's close and a move onto it complete the
// file; a new file, a removal or a move away start over; a changed mode, owner
// or time (touch, chmod, cp -p after its last write) leaves the content as it
// was written, complete.
constexpr std::uint32_t kCompleting = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB;
constexpr std::uint32_t kStartingOver = IN_CREATE | IN_DELETE | IN_MOVED_FROM;

struct Watch {
  int queue = -1;   // the inotify instance, made at the first watch
  int folder = -1;  // the watch on the file's folder; -1 while none
  std::string name;
};
Watch watch;

// Events are read into this block, never allocated per frame; it holds many
// events at once, each at least one whole event with the longest name.
alignas(inotify_event) char events[64 * 1024];

// Whether the events waiting now leave the name completed. Nothing waiting, or
// only other names' events, is no news: false.
bool readEvents() {
  bool completed = false;
  for (;;) {
    const ssize_t got = read(watch.queue, events, sizeof events);
    if (got <= 0) return completed;  // EAGAIN: nothing more waits
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost: what they said is unknown, so nothing counts as completed.
      if (event->mask & IN_Q_OVERFLOW) completed = false;
      if (event->wd != watch.folder) continue;
      if (event->mask & IN_IGNORED) watch.folder = -1;  // the folder went: no news comes any more
      if (event->len == 0 || watch.name != event->name) continue;
      if (event->mask & kStartingOver) completed = false;
      if (event->mask & kCompleting) completed = true;
    }
  }
}

}  // namespace

Status watchFile(const char* path) {
  stopWatchingFile();
  if (watch.queue < 0) watch.queue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.queue < 0) return Status::failure(std::string(path) + ": " + std::strerror(errno));
  std::string folder;
  splitPath(path, folder, watch.name);
  watch.folder = inotify_add_watch(watch.queue, folder.c_str(), kCompleting | kStartingOver | IN_ONLYDIR);
  if (watch.folder < 0) return Status::failure(folder + ": " + std::strerror(errno));
  return Status::success();
}

void stopWatchingFile() {
  if (watch.queue < 0) return;
  if (watch.folder >= 0) inotify_rm_watch(watch.queue, watch.folder);
  close(watch.queue);
  watch = Watch{};
}

bool watchedFileCompleted() { return watch.queue >= 0 && readEvents(); }
