#include "kit/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The arguments are the bytes the caller gave, file names among them, and the
// streams write bytes unchanged: there is nothing to take over.
void kitTakeProcess(int&, char**&) {
#ifdef __EMSCRIPTEN__
  // A web page's file system starts with every permission masked off, so a
  // file made with the allowed mode could not be opened again: new files get
  // the permissions a desktop's usual mask gives.
  umask(022);
#endif
}

Status kitProgramFile(std::string& path) {
  constexpr const char* kSelf = "/proc/self/exe";
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(kSelf, target.data(), target.size());
    if (length < 0) return Status::failure(std::string(kSelf) + ": " + std::strerror(errno));
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      path = target;
      return Status::success();
    }
    target.resize(target.size() * 2);
  }
}

Status kitBecomeProgram(const std::string& path, char** argv) {
  execv(path.c_str(), argv);
  return Status::failure(path + ": " + std::strerror(errno));
}
