// How the window presents itself to a desktop, under Xvfb with a window manager
// (openbox): its X11 class and icon, read back with xprop, and the size it
// opens at for the screen it is on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& display, const std::string& workDir = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    // As in the window tests: the window system's libraries leave allocations at
    // exit that no suppression can name; memory errors are still reported.
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
      setenv("ASAN_OPTIONS", (std::string(options) + ":detect_leaks=0").c_str(), 1);
    }
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Xvfb of the given screen size on a free display, with openbox managing it;
// both stopped with the object.
struct ManagedDesktop {
  pid_t server = -1;
  pid_t manager = -1;
  std::string display;

  explicit ManagedDesktop(const std::string& screenSize) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server = fork();
    if (server == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      std::string screen = screenSize + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    ssize_t n = 0;
    while ((n = read(fds[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
      if (n == 1 && c == '\n') break;
      if (n == 1) number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    display = ":" + number;
    manager = spawn({"openbox", "--sm-disable"}, display);
    // The manager is up once it names itself on the root window.
    for (int i = 0; i < 100; ++i) {
      if (capture("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
          std::string::npos) {
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    display.clear();
  }
  ~ManagedDesktop() {
    stop(manager);
    stop(server);
  }
};

// kavrin on the desktop, with its client window once it has been mapped.
struct KavrinWindow {
  pid_t pid = -1;
  std::string window;
  std::string x;
  KavrinWindow(const ManagedDesktop& desktop, const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{KAVRIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid = spawn(argv, desktop.display, dir.path.string());
    x = "DISPLAY=" + desktop.display + " ";
    for (int i = 0; i < 100 && window.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      window = capture(x + "xdotool search --onlyvisible --name '^Kavrin' 2>/dev/null | head -n 1");
    }
  }
  ~KavrinWindow() { stop(pid); }

  // The client area's size, once it shows the expected one (or ten seconds have
  // passed) and again a while later: the window grows to its multiple only after
  // it is mapped, so a size seen early may still change.
  std::string sizeAfterStart(const std::string& expected) {
    auto size = [&] {
      return capture(x + "xdotool getwindowgeometry " + window + " | sed -n 's/.*Geometry: //p'");
    };
    for (int i = 0; i < 50 && size() != expected; ++i) std::this_thread::sleep_for(200ms);
    std::this_thread::sleep_for(1500ms);
    return size();
  }
};

bool toolsMissing(std::string& missing) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
    if (!onPath(tool)) {
      missing = tool;
      return true;
    }
  }
  return false;
}

TEST(DesktopIdentity, WindowHasTheClassOfTheDesktopEntryAndAnIcon) {
  std::string missing;
  if (toolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  ManagedDesktop desktop("1024x768");
  ASSERT_FALSE(desktop.display.empty()) << "Xvfb with openbox did not start";
  TempDir dir;
  KavrinWindow kavrin(desktop, dir, {});
  ASSERT_FALSE(kavrin.window.empty()) << "no window appeared";
  EXPECT_EQ(capture(kavrin.x + "xprop -id " + kavrin.window + " WM_CLASS"), "WM_CLASS(STRING) = \"kavrin\", \"Kavrin\"");
  std::string icon = capture(kavrin.x + "xprop -id " + kavrin.window + " _NET_WM_ICON | head -n 2");
  EXPECT_NE(icon.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon;
  EXPECT_NE(icon.find("Icon (64 x 64):"), std::string::npos) << icon;
}

TEST(DesktopIdentity, WindowOpensAtTheLargestMultipleThatFitsWithItsFrame) {
  std::string missing;
  if (toolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  struct Case {
    const char* screen;
    std::vector<std::string> args;
    const char* size;
  };
  // openbox frames a window with 1 px at the sides, 20 above and 5 below.
  const Case cases[] = {
      {"1920x1200", {}, "1280x960"},
      {"2560x1600", {}, "1920x1440"},
      {"1920x1200", {"--scale", "1"}, "640x480"},
      {"1280x1200", {}, "640x480"},   // 1280 wide fits the picture twice, not with the frame's sides
      {"1920x980", {}, "640x480"},    // 960 high fits, not with the title bar
      {"1920x1200", {"--scale=2"}, "1280x960"},
  };
  for (const Case& c : cases) {
    ManagedDesktop desktop(c.screen);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb with openbox did not start";
    TempDir dir;
    KavrinWindow kavrin(desktop, dir, c.args);
    ASSERT_FALSE(kavrin.window.empty()) << "no window appeared on " << c.screen;
    EXPECT_EQ(kavrin.sizeAfterStart(c.size), c.size) << "on " << c.screen;
  }
}

}  // namespace
