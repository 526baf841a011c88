#include "support/x_window.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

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

}  // namespace

pid_t startOnDisplay(const XServer& server, const std::vector<std::string>& command) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", server.display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// A helper that catches the signal without ending (openbox sitting in poll
// was seen doing so) gets a bounded wait, then SIGKILL: a test never waits on it
// without end.
void stopProcess(pid_t& pid, int signal) {
  if (pid > 0) {
    kill(pid, signal);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid = -1;
}

bool onPath(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool toolMissing(std::initializer_list<const char*> tools, std::string& missing) {
  for (const char* tool : tools) {
    if (!onPath(tool)) {
      missing = tool;
      return true;
    }
  }
  return false;
}

bool windowToolsMissing(std::string& missing) { return toolMissing({"Xvfb", "xdotool", "xwd", "xwininfo"}, missing); }

bool desktopToolsMissing(std::string& missing) {
  return windowToolsMissing(missing) || toolMissing({"openbox", "xprop"}, missing);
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

namespace {

// Xvfb on the first free display, which it names through a pipe; the display,
// or "" when it did not start. -noreset keeps the server as it is when its
// last client leaves: a reset then would drop a client that is just
// connecting (the window manager after a check of ours).
std::string startServer(const std::string& screenSize, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    std::string screen = screenSize + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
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
  return number.empty() ? "" : ":" + number;
}

bool answers(const std::string& display) {
  return std::system(("xwininfo -display " + display + " -root >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// A server that named its display and then does not answer there is stopped
// and another one started: with several test programs starting servers at
// once, one seldom loses its display to another.
XServer::XServer(const std::string& screenSize) {
  for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) {
    display = startServer(screenSize, pid);
    if (!display.empty() && !answers(display)) {
      std::fprintf(stderr, "Xvfb on %s does not answer; starting another\n", display.c_str());
      display.clear();
    }
    if (display.empty()) stopProcess(pid, SIGTERM);
  }
}

XServer::~XServer() { stopProcess(pid, SIGTERM); }

// openbox that stops before it manages the screen (it could not open the
// display) is started again.
WindowManager::WindowManager(const XServer& server) {
  if (server.display.empty()) return;
  const std::string check = "DISPLAY=" + server.display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  for (int attempt = 0; attempt < 3 && !running; ++attempt) {
    pid = startOnDisplay(server, {"openbox", "--sm-disable"});
    // Managing starts once it owns the screen's window manager selection.
    for (int i = 0; i < 100 && !running; ++i) {
      running = capture(check).find("window id") != std::string::npos;
      if (running) break;
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    if (!running) {
      stopProcess(pid, SIGTERM);
      std::this_thread::sleep_for(200ms);
    }
  }
}

WindowManager::~WindowManager() { stopProcess(pid, SIGTERM); }

OtherWindow::OtherWindow(const XServer& server) {
  pid = startOnDisplay(server, {"xmessage", "-geometry", "+700+550", "another program"});
  const std::string search =
      "DISPLAY=" + server.display + " xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n 1";
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = capture(search);
  }
}

OtherWindow::~OtherWindow() { stopProcess(pid, SIGTERM); }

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

WindowedProgram::WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args,
                                 const LocaleVariables& locale)
    : server(s) {
  pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    pinLocale(locale);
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
    window = capture(x + "search --onlyvisible --name '^Kavrin' 2>/dev/null | head -n 1");
  }
}

// Where the window is now: a new window may still be moving to its place
// when it is first found. xwininfo gives the place on the screen also under a
// window manager's frame (xdotool's geometry counts the frame twice there).
void WindowedProgram::readGeometry() {
  std::string info = capture("DISPLAY=" + server.display + " xwininfo -id " + window);
  const std::pair<const char*, int*> fields[] = {
      {"Absolute upper-left X:", &left}, {"Absolute upper-left Y:", &top}, {"Width:", &width}, {"Height:", &height}};
  for (auto [label, value] : fields) {
    size_t at = info.find(label);
    if (at != std::string::npos) *value = std::atoi(info.c_str() + at + std::strlen(label));
  }
}

WindowedProgram::~WindowedProgram() { stopProcess(pid, SIGKILL); }

// Screenshots until one satisfies done, for at most ten seconds (a sanitizer
// build starts and draws slowly); the last one.
Screenshot WindowedProgram::waitFor(const TempDir& dir, const std::function<bool(const Screenshot&)>& done) {
  Screenshot shot;
  for (int i = 0; i < 50; ++i) {
    readGeometry();
    shot = takeScreenshot(server.display, dir);
    if (shot.width > 0 && done(shot)) break;
    std::this_thread::sleep_for(200ms);
  }
  return shot;
}

// Until the window's pixel (px, py) shows colour.
Screenshot WindowedProgram::waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour) {
  return waitFor(dir, [&](const Screenshot& shot) { return at(shot, px, py) == colour; });
}

// The window's pixel (px, py) on a screenshot, black outside the screen.
std::uint32_t WindowedProgram::at(const Screenshot& shot, int px, int py) const {
  const int sx = left + px, sy = top + py;
  return sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height ? shot.at(sx, sy) : 0;
}

// The window's 640 x 480 picture on a screenshot. In a window larger than
// that, the picture is centred: (insetX, insetY) from its top left corner.
Pixels WindowedProgram::picture(const Screenshot& shot, int insetX, int insetY) const {
  Pixels p{640, 480, std::vector<std::uint32_t>(640 * 480)};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      p.argb[static_cast<size_t>(y) * 640 + x] = 0xFF000000u | at(shot, insetX + x, insetY + y);
    }
  }
  return p;
}

// Until the window shows exactly this picture; the pixels that still differ.
int WindowedProgram::waitForPicture(const TempDir& dir, const Pixels& expected, int insetX, int insetY) {
  int differing = 0;
  waitFor(dir, [&](const Screenshot& shot) {
    Pixels now = picture(shot, insetX, insetY);
    differing = 0;
    for (size_t i = 0; i < now.argb.size(); ++i) differing += (now.argb[i] & 0xFFFFFF) != (expected.argb[i] & 0xFFFFFF);
    return differing == 0;
  });
  return differing;
}

bool WindowedProgram::active() { return capture(x + "getactivewindow") == window; }

// A click as a user makes it: press, a moment, release.
void WindowedProgram::clickAt(int px, int py) {
  moveTo(px, py);
  run("mousedown 1");
  std::this_thread::sleep_for(150ms);
  run("mouseup 1");
  std::this_thread::sleep_for(150ms);
}

void WindowedProgram::run(const std::string& commands) { std::system((x + commands).c_str()); }

void WindowedProgram::moveTo(int px, int py) {
  run("mousemove --window " + window + " -- " + std::to_string(px) + " " + std::to_string(py));
}

// Escape with the window focused; the exit status, or -1 when it did not end.
int WindowedProgram::escape() {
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
