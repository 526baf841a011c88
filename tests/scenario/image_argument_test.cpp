// An image named on the command line that cannot be read (missing, a folder, a
// named pipe, no permission) is named on standard error with the reason. Run without a display: the line comes before the
// window would open, followed by the program's no-display line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

struct ImageCase {
  const char* name;
  const char* reason;  // nullptr: readable, nothing said about it
  bool needsUnprivilegedUser;
};

TEST(ImageArgument, AnUnreadableImageIsNamedWithItsReason) {
  TempDir dir;
  writePng(dir.file("red.png"), solidPixels(4, 4, 0xFFFF0000));
  std::filesystem::create_directory(dir.path / "folder.png");
  writePng(dir.file("locked.png"), solidPixels(4, 4, 0xFFFF0000));
  chmod(dir.file("locked.png").c_str(), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  const ImageCase cases[] = {
      {"missing.png", "No such file or directory", false},
      {"folder.png", "Is a directory", false},
      {"pipe.png", "not a regular file", false},  // looked at without waiting for a writer
      {"locked.png", "Permission denied", true},
      {"red.png", nullptr, false},
  };
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  for (const ImageCase& c : cases) {
    if (c.needsUnprivilegedUser && geteuid() == 0) continue;  // root reads every file
    std::string err;
    runKavrin({c.name}, dir.path, nullptr, &err);
    const std::string line = std::string("kavrin: cannot read ") + c.name + ": ";
    if (c.reason) {
      EXPECT_EQ(err.rfind(line + c.reason + "\n", 0), 0u) << c.name << ":\n" << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "this line and the no-display line\n" << err;
    } else {
      EXPECT_EQ(err.find("cannot read"), std::string::npos) << err;
    }
  }
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
