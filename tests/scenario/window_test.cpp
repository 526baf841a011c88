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

// The root window's pixels from xwd (a 24-bit visual, packed or in 32 bits).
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

// A channel of a pixel by its mask, scaled to 8 bits; through the colour map
// where the visual maps each channel (DirectColor).
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask, const std::string& b, size_t mapStart,
                      std::uint32_t mapEntries, size_t mapOffset) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  if (mapEntries == 0) return value * 255 / (mask >> shift);
  if (value >= mapEntries) return 0;
  // Colour map entries: pixel (4), red, green, blue (2 each), flags, pad.
  return static_cast<unsigned char>(b[mapStart + value * 12 + mapOffset]);
}

Screenshot takeScreenshot(const std::string& display, const TempDir& dir) {
  std::string path = dir.file("screen.xwd");
  std::system(("DISPLAY=" + display + " xwd -root -silent > " + path).c_str());
  std::string b = readFile(path);
  Screenshot shot;
  if (b.size() < 100) return shot;
  const std::uint32_t headerSize = big32(b, 0), width = big32(b, 16), height = big32(b, 20);
  const std::uint32_t byteOrder = big32(b, 28), bitsPerPixel = big32(b, 44), bytesPerLine = big32(b, 48);
  const std::uint32_t visualClass = big32(b, 52), redMask = big32(b, 56), greenMask = big32(b, 60);
  const std::uint32_t blueMask = big32(b, 64), colors = big32(b, 76);
  const size_t mapStart = headerSize;
  const size_t start = headerSize + colors * 12;
  const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
  const std::uint32_t mapEntries = visualClass == 5 ? colors : 0;  // DirectColor
  if (bytesPerPixel < 3 || bytesPerPixel > 4 || b.size() < start + static_cast<size_t>(bytesPerLine) * height) {
    return shot;
  }
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(static_cast<size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const size_t at = start + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytesPerPixel;
      auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
      std::uint32_t v = 0;
      for (std::uint32_t i = 0; i < bytesPerPixel; ++i) {
        v |= byteOrder == 0 ? byte(i) << (8 * i) : byte(i) << (8 * (bytesPerPixel - 1 - i));
      }
      shot.rgb[static_cast<size_t>(y) * width + x] = channel(v, redMask, b, mapStart, mapEntries, 4) << 16 |
                                                     channel(v, greenMask, b, mapStart, mapEntries, 6) << 8 |
                                                     channel(v, blueMask, b, mapStart, mapEntries, 8);
    }
  }
  return shot;
}

bool windowToolsMissing(std::string& missing) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (!onPath(tool)) {
      missing = tool;
      return true;
    }
  }
  return false;
}

// kavrin in its window on the server, found by its title, with the window's
// place on the screen.
struct WindowedProgram {
  const XServer& server;
  pid_t pid = -1;
  std::string x;  // xdotool on that display
  std::string window;
  int left = 0, top = 0, width = 0, height = 0;

  WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args) : server(s) {
    pid = fork();
    if (pid == 0) {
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
      std::vector<char*> argv{const_cast<char*>(KAVRIN_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(KAVRIN_BINARY, argv.data());
      _exit(127);
    }
    x = "DISPLAY=" + server.display + " xdotool ";
    for (int i = 0; i < 100 && window.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      window = capture(x + "search --name '^Kavrin' 2>/dev/null | head -n 1");
    }
  }

  // Where the window is now: a new window may still be moving to its place
  // when it is first found.
  void readGeometry() {
    std::string geometry = capture(x + "getwindowgeometry --shell " + window);
    for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
      size_t at = geometry.find(std::string("\n") + key);
      if (at == std::string::npos) at = geometry.rfind(key, 0) == 0 ? 0 : std::string::npos;
      if (at == std::string::npos) continue;
      int value = std::atoi(geometry.c_str() + geometry.find('=', at) + 1);
      (key[0] == 'X' ? left : key[0] == 'Y' ? top : key[0] == 'W' ? width : height) = value;
    }
  }

  ~WindowedProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Screenshots until the window's pixel (px, py) shows colour, for at most
  // ten seconds (a sanitizer build starts and draws slowly); the last one.
  Screenshot waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour) {
    Screenshot shot;
    for (int i = 0; i < 50; ++i) {
      readGeometry();
      shot = takeScreenshot(server.display, dir);
      if (shot.width > 0 && shot.at(left + px, top + py) == colour) break;
      std::this_thread::sleep_for(200ms);
    }
    return shot;
  }

  void run(const std::string& commands) { std::system((x + commands).c_str()); }
  void moveTo(int px, int py) { run("mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py)); }

  // Escape with the window focused; the exit status, or -1 when it did not end.
  int escape() {
    run("windowfocus --sync " + window + " key Escape");
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
};

TEST(Window, RealWindowSwitchesBackgroundAndEndsOnEscape) {
  std::string missing;
  if (windowToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  WindowedProgram program(server, dir, {});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  EXPECT_EQ(capture(program.x + "getwindowname " + program.window), "Kavrin ~animation mode~");

  program.moveTo(400, 300);
  Screenshot dark = program.waitForPixel(dir, 0, 0, 0xFFFFFF);
  EXPECT_EQ(program.width, 640);
  EXPECT_EQ(program.height, 480);
  ASSERT_EQ(dark.width, 1024) << "the screenshot could not be read";
  EXPECT_EQ(dark.at(program.left + 320, program.top + 470), 0u) << "the window starts black";
  EXPECT_EQ(dark.at(program.left, program.top), 0xFFFFFFu) << "the background button's outline at the top left";

  // A click as a user makes it: press, a moment, release.
  program.moveTo(20, 10);
  program.run("mousedown 1");
  std::this_thread::sleep_for(150ms);
  program.run("mouseup 1");
  std::this_thread::sleep_for(150ms);
  program.moveTo(400, 300);
  Screenshot light = program.waitForPixel(dir, 320, 470, 0xFFFFFF);
  EXPECT_EQ(light.at(program.left + 320, program.top + 470), 0xFFFFFFu) << "one click turns the window white";

  // A tap quicker than a frame still counts as one click.
  program.moveTo(20, 10);
  program.run("click 1");
  std::this_thread::sleep_for(150ms);
  program.moveTo(400, 300);
  Screenshot again = program.waitForPixel(dir, 320, 470, 0);
  EXPECT_EQ(again.at(program.left + 320, program.top + 470), 0u) << "a quick tap turns it black again";

  EXPECT_EQ(program.escape(), 0);
}

TEST(Window, ImageNamedOnTheCommandLineIsTakenAsIfDropped) {
  std::string missing;
  if (windowToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  writePng(dir.file("red.png"), solidPixels(100, 50, 0xFFFF0000));
  WindowedProgram program(server, dir, {"red.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  // The confirm screen shows the sheet at its own size in (270, 215)-(370, 265).
  Screenshot shot = program.waitForPixel(dir, 320, 240, 0xFF0000);
  ASSERT_EQ(shot.width, 1024) << "the screenshot could not be read";
  EXPECT_EQ(shot.at(program.left + 320, program.top + 240), 0xFF0000u) << program.left << "," << program.top;
  EXPECT_EQ(shot.at(program.left + 269, program.top + 240), 0u) << "the frame's background ring";
  EXPECT_EQ(program.escape(), 0);
}

}  // namespace
