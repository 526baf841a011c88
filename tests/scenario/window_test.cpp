// The real window under an X server: xdotool moves and clicks, a screenshot of
// the X screen is read back. This is the event path a user's clicks take.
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
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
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

// An Xvfb server on a free display, stopped with the object.
struct XServer {
  pid_t pid = -1;
  std::string display;
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes the number and its line end apart; both are read before
    // the pipe closes, or its second write would fail and stop it.
    std::string number;
    char c = 0;
    ssize_t n = 0;
    while ((n = read(fds[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
      if (n == 1 && c == '\n') break;
      if (n == 1) number += c;
    }
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  ~XServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The root window's pixels from xwd (24-bit TrueColor).
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

std::uint32_t big32(const std::string& b, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<unsigned char>(b[at + 1]) << 16 | static_cast<unsigned char>(b[at + 2]) << 8 |
         static_cast<unsigned char>(b[at + 3]);
}

Screenshot takeScreenshot(const std::string& display, const TempDir& dir) {
  std::string path = dir.file("screen.xwd");
  std::system(("DISPLAY=" + display + " xwd -root -silent > " + path).c_str());
  std::string b = readFile(path);
  Screenshot shot;
  if (b.size() < 100) return shot;
  std::uint32_t headerSize = big32(b, 0), width = big32(b, 16), height = big32(b, 20);
  std::uint32_t byteOrder = big32(b, 28), bytesPerLine = big32(b, 48);
  std::uint32_t colors = big32(b, 76);
  size_t start = headerSize + colors * 12;
  // Servers differ in the bits per pixel they report for depth 24; the line
  // length tells how many bytes a pixel takes.
  std::uint32_t bytesPerPixel = width ? bytesPerLine / width : 0;
  if (bytesPerPixel < 3 || b.size() < start + static_cast<size_t>(bytesPerLine) * height) return shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(static_cast<size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      size_t at = start + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytesPerPixel;
      auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
      std::uint32_t v = 0;
      for (std::uint32_t i = 0; i < bytesPerPixel && i < 4; ++i) {
        v |= byteOrder == 0 ? byte(i) << (8 * i) : byte(i) << (8 * (bytesPerPixel - 1 - i));
      }
      shot.rgb[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return shot;
}

TEST(Window, RealWindowSwitchesBackgroundAndEndsOnEscape) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  pid_t program = fork();
  if (program == 0) {
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    // The window system's libraries that SDL loads and unloads again (GL, D-Bus)
    // leave allocations at exit that LeakSanitizer can name no library for, so
    // no suppression can match them. Memory errors are still reported here, and
    // leaks of the program's own code in every replay test.
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
      setenv("ASAN_OPTIONS", (std::string(options) + ":detect_leaks=0").c_str(), 1);
    }
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    execl(KAVRIN_BINARY, KAVRIN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string x = "DISPLAY=" + server.display + " xdotool ";
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = capture(x + "search --name '^Kavrin' 2>/dev/null | head -n 1");
  }
  ASSERT_FALSE(window.empty()) << "no window appeared";
  EXPECT_EQ(capture(x + "getwindowname " + window), "Kavrin ~animation mode~");
  std::string geometry = capture(x + "getwindowgeometry --shell " + window);
  int left = 0, top = 0, width = 0, height = 0;
  for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
    size_t at = geometry.find(std::string("\n") + key);
    if (at == std::string::npos) at = geometry.rfind(key, 0) == 0 ? 0 : std::string::npos;
    ASSERT_NE(at, std::string::npos) << geometry;
    int value = std::atoi(geometry.c_str() + geometry.find('=', at) + 1);
    (key[0] == 'X' ? left : key[0] == 'Y' ? top : key[0] == 'W' ? width : height) = value;
  }
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  std::system((x + "mousemove --window " + window + " 400 300").c_str());
  std::this_thread::sleep_for(500ms);
  Screenshot dark = takeScreenshot(server.display, dir);
  ASSERT_EQ(dark.width, 1024) << "the screenshot could not be read";
  EXPECT_EQ(dark.at(left + 320, top + 470), 0u) << "the window starts black";
  EXPECT_EQ(dark.at(left, top), 0xFFFFFFu) << "the background button's outline at the top left";

  // A click as a user makes it: press, a moment, release.
  std::system((x + "mousemove --window " + window + " 20 10 mousedown 1").c_str());
  std::this_thread::sleep_for(150ms);
  std::system((x + "mouseup 1").c_str());
  std::this_thread::sleep_for(150ms);
  std::system((x + "mousemove --window " + window + " 400 300").c_str());
  std::this_thread::sleep_for(500ms);
  Screenshot light = takeScreenshot(server.display, dir);
  EXPECT_EQ(light.at(left + 320, top + 470), 0xFFFFFFu) << "one click turns the window white";

  std::system((x + "windowfocus --sync " + window + " key Escape").c_str());
  int status = -1;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(program, &status, WNOHANG) == program) break;
    std::this_thread::sleep_for(100ms);
    status = -1;
  }
  if (status == -1) {
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    FAIL() << "Escape did not end the program";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
