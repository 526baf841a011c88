// Kavrin: a sprite-sheet animation previewer.
//   kavrin [IMAGE]          opens the window (with IMAGE as if dropped on it)
//   kavrin --replay SCRIPT  runs headless with input from a replay script
//   --follow before either: the sheet is reloaded when its file changes
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "app/replay.h"
#include "kit/kit.h"
#include "sheet/follow.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: kavrin [--follow] [IMAGE]\n       kavrin [--follow] --replay SCRIPT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--follow") == 0) {
    startFollowing();
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--replay") == 0) {
    if (argc != 3) return usage();
    return runReplay(argv[2]);
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) return usage();
  if (programStart() != 0) return -1;
  if (argc == 2) {
    // Taken on the first frame as if it had been dropped on the window.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(argv[1], error);
    kitQueueDropPath(error ? argv[1] : path.c_str());
  }
  while (loopPass() == 0) {
  }
  return programShutdown();
}
