// An image named on the command line that cannot be read (missing, a folder, a
// named pipe, no permission) is named on standard error with the reason. Run
// without a display: the line comes before the window would open, followed by
// the program's no-display line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "support/unprivileged_run.h"

namespace {

struct ImageCase {
  const char* name;
  const char* reason;  // nullptr: readable, nothing said about it
};

// As a user the file modes apply to: root would read the locked file.
TEST(ImageArgument, AnUnreadableImageIsNamedWithItsReason) {
  UnprivilegedRun user;
  const std::filesystem::path& dir = user.work;
  writePng((dir / "red.png").string(), solidPixels(4, 4, 0xFFFF0000));
  std::filesystem::create_directory(dir / "folder.png");
  writePng((dir / "locked.png").string(), solidPixels(4, 4, 0xFFFF0000));
  chmod((dir / "locked.png").c_str(), 0);
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  const ImageCase cases[] = {
      {"missing.png", "No such file or directory"},
      {"folder.png", "Is a directory"},
      {"pipe.png", "not a regular file"},  // looked at without waiting for a writer
      {"locked.png", "Permission denied"},
      {"red.png", nullptr},
  };
  for (const ImageCase& c : cases) {
    Launch launch = user.launch({c.name});
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const ChildRun run = runKavrin(launch);
    if (run.exitCode == kChildSetupFailed) GTEST_SKIP() << "cannot run as the user nobody: " << run.err;
    const std::string& err = run.err;
    const std::string line = std::string("kavrin: cannot read ") + c.name + ": ";
    if (c.reason) {
      EXPECT_EQ(err.rfind(line + c.reason + "\n", 0), 0u) << c.name << ":\n" << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "this line and the no-display line\n" << err;
    } else {
      EXPECT_EQ(err.find("cannot read"), std::string::npos) << err;
    }
  }
}

}  // namespace
