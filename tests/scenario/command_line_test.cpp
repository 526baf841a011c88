// The command line from outside: help and version on standard output, usage
// errors on standard error with exit status 2, and what a missing or
// unreachable display is reported as.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each test runs the kavrin program in a fresh temporary folder and checks its exit status
// together with the text it wrote. Three outcomes are told apart: 0 for a run that did its work, 2
// for arguments it refuses, 255 for a window that cannot be opened. The display tests change the
// environment through scoped objects, which have to be set up before the program starts and stay
// alive until it has ended.
TEST(CommandLine, HelpAndVersionPrintToStandardOutputAndExitZero) {
  TempDir dir;
  std::string out, err;
  ASSERT_EQ(runKavrin({"--help"}, dir.path, &out, &err), 0);
  EXPECT_EQ(err, "");
  // Each part is looked for on its own, so the text between parts may change freely. A part
  // starting with "\n  " matches only an option that begins its own line, indented by two blanks.
  for (const char* part : {"Usage: kavrin [--scale N] [--follow] [IMAGE]", "kavrin [--follow] --replay SCRIPT",
                           "kavrin --export OUT SHEET (--setup K | --grid COLSxROWS --order N,...)",
                           "[--frames-per-cell N] [--transparent R,G,B]",
                           "[--background none|black|white] [--scale N] [--once]", "kavrin --guess SHEET",
                           "kavrin --help | --version", "\n  --guess SHEET",
                           "\n  --follow", "\n  --scale N", "\n  --lang ja|en|auto",
                           "Up and Down hold the entry shown", "P plays the\norder forward and back"}) {
    EXPECT_NE(out.find(part), std::string::npos) << "missing: " << part << "\n" << out;
  }

  ASSERT_EQ(runKavrin({"--version"}, dir.path, &out, &err), 0);
  // "kavrin MAJOR.MINOR.PATCH" on one line.
  ASSERT_EQ(out.rfind("kavrin ", 0), 0u) << out;
  // Skips the 7 characters of "kavrin ": an output of "kavrin 1.2.3\n" leaves "1.2.3\n".
  const std::string version = out.substr(7);
  EXPECT_EQ(version.find_first_not_of("0123456789.\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << out;
  // The first newline must also be the last character, so a second line or a missing line end
  // fails here.
  EXPECT_EQ(version.find('\n'), version.size() - 1) << out;
  EXPECT_EQ(err, "");
}

TEST(CommandLine, UsageErrorsGoToStandardErrorWithExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The scale cases sit just outside the range (0 and 17), carry a trailing letter, or lack the
  // value. No s.replay is ever written, so these errors must come before the script is opened.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--help=yes"}, "unknown option --help=yes"},
      {{"a.png", "b.png"}, "one IMAGE at most"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 16"},
      {{"--scale=17"}, "--scale takes a whole number from 1 to 16"},
      {{"--scale", "2x"}, "--scale takes a whole number from 1 to 16"},
      {{"--scale"}, "--scale takes a whole number from 1 to 16"},
      {{"--replay"}, "--replay needs a SCRIPT"},
      {{"--replay", "s.replay", "a.png"}, "--replay takes no IMAGE and no --scale"},
      {{"--scale", "2", "--replay", "s.replay"}, "--replay takes no IMAGE and no --scale"},
      {{"--lang", "fr"}, "--lang takes ja, en or auto"},
      {{"--lang=EN", "--replay", "s.replay"}, "--lang takes ja, en or auto"},
      {{"--replay", "s.replay", "--lang"}, "--lang takes ja, en or auto"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(runKavrin(c.args, dir.path, &out, &err), 2) << c.args[0];
    EXPECT_EQ(out, "") << c.args[0];
    // Searching backwards from position 0 can match only at the very start, and the "\n" makes the
    // message the whole first line.
    EXPECT_EQ(err.rfind(std::string("kavrin: ") + c.says + "\n", 0), 0u) << err;
    EXPECT_NE(err.find("Usage: kavrin"), std::string::npos) << err;
  }
}

TEST(CommandLine, FollowAndTheValueFormsOfReplayAreAccepted) {
  TempDir dir;
  // The state dump proves that the script really ran, not merely that its arguments were accepted.
  writeFile(dir.file("s.replay"), "frame 1\nstate\n");
  // The element type is spelled out because a loop over nested braces alone has no type to deduce.
  for (std::vector<std::string> args : {std::vector<std::string>{"--follow", "--replay", "s.replay"},
                                        std::vector<std::string>{"--replay=s.replay"},
                                        std::vector<std::string>{"--replay", "s.replay", "--follow"}}) {
    std::string out, err;
    EXPECT_EQ(runKavrin(args, dir.path, &out, &err), 0) << args[0] << "\n" << err;
    EXPECT_NE(out.find("\"frame\":1"), std::string::npos) << out;
  }
}

TEST(CommandLine, AnUnreachableDisplayIsNamed) {
  // A display number no server listens on here.
  int number = 7193;
  // A socket file for a number means it may be in use: if X7193 exists, 7194 is tried next.
  struct stat info;
  while (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) == 0) ++number;
  const std::string display = ":" + std::to_string(number);
  ScopedEnv x11("DISPLAY", display.c_str());
  // With this set, SDL could reach a Wayland display instead of failing on the X11 one.
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  // A driver forced from the caller's environment, such as SDL's dummy one, could open a window
  // without any display.
  ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  TempDir dir;
  std::string err;
  EXPECT_EQ(runKavrin({}, dir.path, nullptr, &err), 255);
  EXPECT_EQ(err, "kavrin: cannot open a window: the display cannot be reached (DISPLAY=" + display + ")\n");
}

TEST(CommandLine, NoDisplayAtAllSaysNeitherVariableIsSet) {
  ScopedEnv x11("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  TempDir dir;
  std::string err;
  // A valid option gets past the argument checks, so the status is 255 and not 2.
  EXPECT_EQ(runKavrin({"--scale", "2"}, dir.path, nullptr, &err), 255);
  EXPECT_EQ(err, "kavrin: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

}  // namespace
