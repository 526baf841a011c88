#include "support/x_window.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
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
  Launch launch;
  launch.argv = command;
  launch.env.emplace_back("DISPLAY", server.display);
  return startProgram(launch);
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

namespace {

std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

}  // namespace

XReply xClient(const std::string& display, const std::vector<std::string>& command) {
  Launch launch;
  launch.argv = command;
  launch.env.emplace_back("DISPLAY", display);
  XReply reply;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const ChildRun run = runToEnd(launch, kXClientLimit);
    reply.ok = run.exitCode == 0;
    reply.out = withoutTrailingBlanks(run.out);
    if (run.timedOut) {
      reply.problem = joined(command) + " did not finish within " + std::to_string(kXClientLimit.count()) + " s";
    } else if (!reply.ok) {
      reply.problem = joined(command) + " exited " + std::to_string(run.exitCode) + ": " + withoutTrailingBlanks(run.err);
    }
    if (reply.ok || run.err.find("BadWindow") == std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  return reply;
}

std::string waitForWindow(const std::string& display, const std::vector<std::string>& match, const std::string& what) {
  std::vector<std::string> search = {"xdotool", "search", "--onlyvisible"};
  search.insert(search.end(), match.begin(), match.end());
  const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string window = firstLine(xClient(display, search).out);
    if (!window.empty()) return window;
    std::this_thread::sleep_for(100ms);
  }
  std::fprintf(stderr, "waited %lld s for %s on %s: it did not appear\n", static_cast<long long>(kWindowWait.count()),
               what.c_str(), display.c_str());
  return "";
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
  const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd named{fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&named, 1, static_cast<int>(left.count())) : 0;
    if (ready == 0) {
      std::fprintf(stderr, "Xvfb named no display within %lld s\n", static_cast<long long>(kWindowWait.count()));
      number.clear();
      break;
    }
    char c = 0;
    const ssize_t n = ready < 0 ? -1 : read(fds[0], &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR) || (n == 1 && c == '\n')) break;
    if (n == 1) number += c;
  }
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

bool answers(const std::string& display) { return xClient(display, {"xwininfo", "-root"}).ok; }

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
    if (display.empty()) stopProcess(pid);
  }
}

XServer::~XServer() { stopProcess(pid); }

// openbox that stops before it manages the screen (it could not open the
// display) is started again.
WindowManager::WindowManager(const XServer& server) {
  if (server.display.empty()) return;
  for (int attempt = 0; attempt < 3 && !running; ++attempt) {
    pid = startOnDisplay(server, {"openbox", "--sm-disable"});
    // Managing starts once it owns the screen's window manager selection.
    const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
    while (!running && pid > 0 && std::chrono::steady_clock::now() < deadline) {
      running = xClient(server.display, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                std::string::npos;
      if (!running && waitForExit(pid, 100ms) != -1) std::fprintf(stderr, "openbox ended before it managed the screen\n");
    }
    if (!running) {
      std::fprintf(stderr, "openbox on %s is not managing the screen; starting it again\n", server.display.c_str());
      stopProcess(pid);
      std::this_thread::sleep_for(200ms);
    }
  }
}

WindowManager::~WindowManager() { stopProcess(pid); }

OtherWindow::OtherWindow(const XServer& server) {
  pid = startOnDisplay(server, {"xmessage", "-geometry", "+700+550", "another program"});
  window = waitForWindow(server.display, {"--class", "xmessage"}, "xmessage's window");
}

OtherWindow::~OtherWindow() { stopProcess(pid); }

Screenshot takeScreenshot(const std::string& display, const TempDir& dir) {
  const std::string path = dir.file("screen.xwd");
  const XReply taken = xClient(display, {"xwd", "-root", "-silent", "-out", path});
  Screenshot shot;
  if (!taken.ok) {
    std::fprintf(stderr, "no screenshot: %s\n", taken.problem.c_str());
    return shot;
  }
  const std::string b = readFile(path);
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
                                 const LocaleVariables& locale, const std::vector<std::string>& program)
    : server(s) {
  Launch launch = kavrinLaunch(args, dir.path);
  if (!program.empty()) {
    launch.argv.erase(launch.argv.begin());
    launch.argv.insert(launch.argv.begin(), program.begin(), program.end());
  }
  launch.env.emplace_back("DISPLAY", server.display);
  launch.unset.push_back("SDL_VIDEODRIVER");
  launch.locale = locale;
  // The window system's libraries that SDL loads and unloads again (GL, D-Bus)
  // leave allocations at exit that LeakSanitizer can name no library for, so
  // no suppression can match them. Memory errors are still reported here, and
  // leaks of the program's own code in every replay test.
  if (const char* options = std::getenv("ASAN_OPTIONS")) {
    launch.env.emplace_back("ASAN_OPTIONS", std::string(options) + ":detect_leaks=0");
  }
  pid = startProgram(launch);
  window = waitForWindow(server.display, {"--name", "^Kavrin"}, "kavrin's window");
}

// Where the window is now: a new window may still be moving to its place
// when it is first found. xwininfo gives the place on the screen also under a
// window manager's frame (xdotool's geometry counts the frame twice there).
// A window that vanished (BadWindow) is looked for again by its title, once.
bool WindowedProgram::readGeometry() {
  XReply info = xClient(server.display, {"xwininfo", "-id", window});
  if (!info.ok && info.problem.find("BadWindow") != std::string::npos) {
    std::fprintf(stderr, "kavrin's window %s vanished; looking for it again\n", window.c_str());
    window = waitForWindow(server.display, {"--name", "^Kavrin"}, "kavrin's window");
    if (!window.empty()) info = xClient(server.display, {"xwininfo", "-id", window});
  }
  if (!info.ok) {
    std::fprintf(stderr, "the window's place is unknown: %s\n", info.problem.c_str());
    return false;
  }
  const std::pair<const char*, int*> fields[] = {
      {"Absolute upper-left X:", &left}, {"Absolute upper-left Y:", &top}, {"Width:", &width}, {"Height:", &height}};
  for (auto [label, value] : fields) {
    size_t at = info.out.find(label);
    if (at != std::string::npos) *value = std::atoi(info.out.c_str() + at + std::strlen(label));
  }
  return true;
}

WindowedProgram::~WindowedProgram() { stopProcess(pid); }

Screenshot WindowedProgram::waitFor(const TempDir& dir, const std::string& what,
                                    const std::function<bool(const Screenshot&)>& done) {
  Screenshot shot;
  const auto deadline = std::chrono::steady_clock::now() + kPictureWait;
  for (;;) {
    const bool placed = readGeometry();
    shot = takeScreenshot(server.display, dir);
    if (placed && shot.width > 0 && done(shot)) return shot;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(200ms);
  }
  std::fprintf(stderr, "waited %lld s for %s: it did not come\n", static_cast<long long>(kPictureWait.count()),
               what.c_str());
  return shot;
}

// Until the window's pixel (px, py) shows colour.
Screenshot WindowedProgram::waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour) {
  char what[96];
  std::snprintf(what, sizeof what, "the window's pixel (%d, %d) to show %06X", px, py, colour);
  return waitFor(dir, what, [&](const Screenshot& shot) { return at(shot, px, py) == colour; });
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
  waitFor(dir, "the window to show the expected picture", [&](const Screenshot& shot) {
    Pixels now = picture(shot, insetX, insetY);
    differing = 0;
    for (size_t i = 0; i < now.argb.size(); ++i) differing += (now.argb[i] & 0xFFFFFF) != (expected.argb[i] & 0xFFFFFF);
    return differing == 0;
  });
  return differing;
}

bool WindowedProgram::active() { return xdotool("getactivewindow") == window; }

// A click as a user makes it: press, a moment, release.
void WindowedProgram::clickAt(int px, int py) {
  moveTo(px, py);
  xdotool("mousedown 1");
  std::this_thread::sleep_for(150ms);
  xdotool("mouseup 1");
  std::this_thread::sleep_for(150ms);
}

std::string WindowedProgram::xdotool(const std::string& commands) {
  std::vector<std::string> command = {"xdotool"};
  std::istringstream words(commands);
  for (std::string word; words >> word;) command.push_back(word);
  const XReply reply = xClient(server.display, command);
  if (!reply.ok) std::fprintf(stderr, "%s\n", reply.problem.c_str());
  return reply.out;
}

void WindowedProgram::runSteps(const std::string& steps) {
  std::istringstream lines(steps);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "click") {
      int x = 0, y = 0;
      words >> x >> y;
      clickAt(x, y);
    } else if (command == "tap") {
      std::string key;
      words >> key;
      xdotool("key --window " + window + " " + key);
      std::this_thread::sleep_for(100ms);
    } else if (command == "frame") {
      std::this_thread::sleep_for(200ms);
    }
  }
}

void WindowedProgram::moveTo(int px, int py) {
  xdotool("mousemove --window " + window + " -- " + std::to_string(px) + " " + std::to_string(py));
}

// Escape with the window focused; the exit status, or -1 when it did not end.
int WindowedProgram::escape() {
  xdotool("windowfocus --sync " + window + " key Escape");
  const int status = waitForExit(pid, kPictureWait);
  if (pid > 0) std::fprintf(stderr, "kavrin did not end within %lld s of Escape\n", static_cast<long long>(kPictureWait.count()));
  return status;
}

// A window that went away answers a request with an error, which by default
// ends the process: here the read fails instead.
namespace {
int ignoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

PixelProbe::PixelProbe(const XServer& server, const std::string& id) {
  XSetErrorHandler(ignoreXError);
  connection = XOpenDisplay(server.display.c_str());
  window = std::strtoul(id.c_str(), nullptr, 10);
}

PixelProbe::~PixelProbe() {
  if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

bool PixelProbe::read(int x, int y, std::uint32_t& rgb) const {
  if (!connection || window == 0) return false;
  XImage* image = XGetImage(static_cast<Display*>(connection), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  // Each channel by its mask, scaled to 8 bits.
  const auto channel = [pixel](unsigned long mask) -> std::uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
  XDestroyImage(image);
  return true;
}
