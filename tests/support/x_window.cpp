#include "support/x_window.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

void stop(pid_t& pid, int signal) {
  if (pid > 0) {
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

}  // namespace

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

XServer::XServer() {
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

XServer::~XServer() { stop(pid, SIGTERM); }

WindowManager::WindowManager(const XServer& server) {
  pid = startOnDisplay(server, {"openbox", "--sm-disable"});
  // Managing starts once it owns the screen's window manager selection.
  const std::string check = "DISPLAY=" + server.display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  for (int i = 0; i < 50 && capture(check).find("window id") == std::string::npos; ++i) std::this_thread::sleep_for(100ms);
}

WindowManager::~WindowManager() { stop(pid, SIGTERM); }

OtherWindow::OtherWindow(const XServer& server) {
  pid = startOnDisplay(server, {"xmessage", "-geometry", "+700+550", "another program"});
  const std::string search =
      "DISPLAY=" + server.display + " xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n 1";
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = capture(search);
  }
}

OtherWindow::~OtherWindow() { stop(pid, SIGTERM); }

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
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "openbox", "xmessage", "xprop"}) {
    if (!onPath(tool)) {
      missing = tool;
      return true;
    }
  }
  return false;
}

WindowedProgram::WindowedProgram(const XServer& s, const TempDir& dir, const std::vector<std::string>& args)
    : server(s) {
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
void WindowedProgram::readGeometry() {
  std::string geometry = capture(x + "getwindowgeometry --shell " + window);
  for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
    size_t at = geometry.find(std::string("\n") + key);
    if (at == std::string::npos) at = geometry.rfind(key, 0) == 0 ? 0 : std::string::npos;
    if (at == std::string::npos) continue;
    int value = std::atoi(geometry.c_str() + geometry.find('=', at) + 1);
    (key[0] == 'X' ? left : key[0] == 'Y' ? top : key[0] == 'W' ? width : height) = value;
  }
}

WindowedProgram::~WindowedProgram() { stop(pid, SIGKILL); }

// Screenshots until the window's pixel (px, py) shows colour, for at most
// ten seconds (a sanitizer build starts and draws slowly); the last one.
Screenshot WindowedProgram::waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour) {
  Screenshot shot;
  for (int i = 0; i < 50; ++i) {
    readGeometry();
    shot = takeScreenshot(server.display, dir);
    if (shot.width > 0 && shot.at(left + px, top + py) == colour) break;
    std::this_thread::sleep_for(200ms);
  }
  return shot;
}

void WindowedProgram::run(const std::string& commands) { std::system((x + commands).c_str()); }

void WindowedProgram::moveTo(int px, int py) {
  run("mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py));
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
