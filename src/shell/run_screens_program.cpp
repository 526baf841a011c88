// kavrin on Linux: the window and the replay run in a program of their own,
// kavrin-screens, so that the command line's other forms (export, guess, help,
// version) start without loading the window's libraries: SDL with the sound
// and display libraries it links, FreeType, HarfBuzz and fontconfig, sixty
// libraries whose loading took longer than a whole export of a small sheet.
// kavrin-screens lies beside kavrin in a build, and in KAVRIN_SCREENS_FROM_BINDIR
// (beside the program folder: ../libexec/kavrin) where it is installed.
#include <cstdio>
#include <string>

#include "kit/process.h"
#include "shell/run_screens.h"

namespace {

constexpr const char* kScreensProgram = "kavrin-screens";

}  // namespace

int runScreens(const CommandLine&, char** argv) {
  std::string self;
  Status started = kitProgramFile(self);
  if (started.ok()) {
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string beside = folder + kScreensProgram;
    started = kitBecomeProgram(beside, argv);
    const std::string installed = folder + KAVRIN_SCREENS_FROM_BINDIR + "/" + kScreensProgram;
    const Status fromInstall = kitBecomeProgram(installed, argv);
    started = Status::failure(started.reason() + "; " + fromInstall.reason());
  }
  std::fprintf(stderr, "kavrin: cannot start the screens (kavrin-screens): %s\n", started.reason().c_str());
  return 1;
}
