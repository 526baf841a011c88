// The real window under an X server: xdotool moves and clicks, a screenshot of
// the X screen is read back. This is the event path a user's clicks take.
// Under a window manager, another application's window takes the focus and
// drags a file onto ours, as on a desktop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/replay_steps.h"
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
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"}) {
    if (!onPath(tool)) {
      missing = tool;
      return true;
    }
  }
  return false;
}

// The drag source is a GTK program; GTK's Python binding is the system one.
constexpr const char* kSystemPython = "/usr/bin/python3";

bool desktopToolsMissing(std::string& missing) {
  if (windowToolsMissing(missing)) return true;
  if (!onPath("openbox")) {
    missing = "openbox";
    return true;
  }
  std::string gtk = std::string(kSystemPython) + " -c \"import gi; gi.require_version('Gtk', '3.0')\" 2>/dev/null";
  if (std::system(gtk.c_str()) != 0) {
    missing = "python3-gi with gir1.2-gtk-3.0";
    return true;
  }
  return false;
}

pid_t spawn(const std::string& display, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// openbox on the server; ready once it has run its start-up command.
struct WindowManager {
  pid_t pid = -1;
  WindowManager(const XServer& server, const TempDir& dir) {
    const std::string ready = dir.file("openbox-ready");
    pid = spawn(server.display, {"openbox", "--startup", "touch " + ready});
    for (int i = 0; i < 100 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(100ms);
  }
  ~WindowManager() { stop(pid); }
};

// Another application: a GTK window at the top left of the screen whose label
// drags one file (as a file manager does). It takes the focus when it opens.
constexpr const char* kDragSourceScript = R"(import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk

window = Gtk.Window(title="Drag source")
window.set_default_size(160, 120)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()
box.connect("drag-data-get", lambda w, c, data, i, t: data.set_uris([sys.argv[1]]))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)";

struct DragSource {
  pid_t pid = -1;
  std::string window;
  DragSource(const XServer& server, const TempDir& dir, const std::string& file) {
    const std::string script = dir.file("drag_source.py");
    writeFile(script, kDragSourceScript);
    pid = spawn(server.display, {kSystemPython, script, "file://" + file});
    const std::string x = "DISPLAY=" + server.display + " xdotool ";
    for (int i = 0; i < 100 && window.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      window = capture(x + "search --onlyvisible --name '^Drag source$' 2>/dev/null | head -n 1");
    }
  }
  ~DragSource() { stop(pid); }
};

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
  // when it is first found. xwininfo gives the place on the screen also under
  // a window manager's frame.
  void readGeometry() {
    std::string info = capture("DISPLAY=" + server.display + " xwininfo -id " + window);
    const std::pair<const char*, int*> fields[] = {
        {"Absolute upper-left X:", &left}, {"Absolute upper-left Y:", &top}, {"Width:", &width}, {"Height:", &height}};
    for (auto [label, value] : fields) {
      size_t at = info.find(label);
      if (at != std::string::npos) *value = std::atoi(info.c_str() + at + std::strlen(label));
    }
  }

  ~WindowedProgram() { stop(pid); }

  // Screenshots until one satisfies done, for at most ten seconds (a sanitizer
  // build starts and draws slowly); the last one.
  Screenshot waitFor(const TempDir& dir, const std::function<bool(const Screenshot&)>& done) {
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
  Screenshot waitForPixel(const TempDir& dir, int px, int py, std::uint32_t colour) {
    return waitFor(dir, [&](const Screenshot& shot) { return at(shot, px, py) == colour; });
  }

  // The window's pixel (px, py) on a screenshot, black outside the screen.
  std::uint32_t at(const Screenshot& shot, int px, int py) const {
    const int sx = left + px, sy = top + py;
    return sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height ? shot.at(sx, sy) : 0;
  }

  // The window's 640 x 480 picture on a screenshot.
  // In a window larger than that, the picture is centred: (inset, inset) from
  // its top left corner.
  Pixels picture(const Screenshot& shot, int insetX = 0, int insetY = 0) const {
    Pixels p{640, 480, std::vector<std::uint32_t>(640 * 480)};
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        p.argb[static_cast<size_t>(y) * 640 + x] = 0xFF000000u | at(shot, insetX + x, insetY + y);
      }
    }
    return p;
  }

  // Until the window shows exactly this picture; the pixels that still differ.
  int waitForPicture(const TempDir& dir, const Pixels& expected, int insetX = 0, int insetY = 0) {
    int differing = 0;
    waitFor(dir, [&](const Screenshot& shot) {
      Pixels now = picture(shot, insetX, insetY);
      differing = 0;
      for (size_t i = 0; i < now.argb.size(); ++i) differing += (now.argb[i] & 0xFFFFFF) != (expected.argb[i] & 0xFFFFFF);
      return differing == 0;
    });
    return differing;
  }

  bool active() { return capture(x + "getactivewindow") == window; }

  // A click as a user makes it: press, a moment, release.
  void clickAt(int px, int py) {
    moveTo(px, py);
    run("mousedown 1");
    std::this_thread::sleep_for(150ms);
    run("mouseup 1");
    std::this_thread::sleep_for(150ms);
  }

  void run(const std::string& commands) { std::system((x + commands).c_str()); }
  void moveTo(int px, int py) {
    run("mousemove --window " + window + " -- " + std::to_string(px) + " " + std::to_string(py));
  }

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

// A desktop with a window manager: its server and working folder.
#define START_DESKTOP()                                                              \
  std::string missing;                                                               \
  if (desktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed"; \
  XServer server;                                                                    \
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";                      \
  TempDir dir;                                                                       \
  WindowManager manager(server, dir)

// Until the drag source is the active window.
bool waitUntilActive(WindowedProgram& program, const DragSource& source) {
  for (int i = 0; i < 50; ++i) {
    if (capture(program.x + "getactivewindow") == source.window) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST(Window, FileDraggedFromAnActiveApplicationShowsAtOnceAndOneClickGoesOn) {
  START_DESKTOP();
  writePng(dir.file("red.png"), solidPixels(100, 50, 0xFFFF0000));
  // The split screen as the replay draws it, the pointer aside.
  ReplayResult reference =
      runReplay("drop red.png\nframe 2\n" + click(265, 390) + "move 600 470\nframe 2\nshot split.png\n", dir.path);
  ASSERT_EQ(reference.exitCode, 0) << reference.stderrText;
  const Pixels split = readPngFile(dir.file("split.png"));

  WindowedProgram program(server, dir, {});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.waitForPixel(dir, 0, 0, 0xFFFFFF);
  DragSource source(server, dir, dir.file("red.png"));
  ASSERT_FALSE(source.window.empty()) << "the drag source did not open";
  ASSERT_TRUE(waitUntilActive(program, source));

  // Pressed on the source's label, carried onto the middle of our window, let go.
  program.run("mousemove --window " + source.window + " 80 60 mousedown 1");
  for (int step = 1; step <= 10; ++step) {
    program.moveTo(-100 + 42 * step, -40 + 28 * step);
    std::this_thread::sleep_for(50ms);
  }
  program.run("mouseup 1");
  Screenshot confirm = program.waitForPixel(dir, 320, 240, 0xFF0000);
  EXPECT_EQ(program.at(confirm, 320, 240), 0xFF0000u) << "the confirm screen shows the sheet without a click";
  EXPECT_FALSE(program.active()) << "the drag source kept the focus";

  program.clickAt(265, 390);  // "はい", activating the window at the same time
  program.moveTo(600, 470);
  EXPECT_EQ(program.waitForPicture(dir, split), 0) << "one click reaches the split screen";
  EXPECT_TRUE(program.active());
  EXPECT_EQ(program.escape(), 0);
}

TEST(Window, UncoveredWhileInactiveShowsItsOwnPictureAgainAndTheActivatingClickCounts) {
  START_DESKTOP();
  writePng(dir.file("red.png"), solidPixels(100, 50, 0xFFFF0000));
  WindowedProgram program(server, dir, {"red.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  program.waitForPixel(dir, 320, 240, 0xFF0000);
  DragSource source(server, dir, dir.file("red.png"));
  ASSERT_FALSE(source.window.empty()) << "the drag source did not open";
  ASSERT_TRUE(waitUntilActive(program, source));
  const Pixels own = program.picture(takeScreenshot(server.display, dir));
  ASSERT_EQ(own.rgb(320, 240), 0xFF0000u);

  program.run("windowmove " + source.window + " " + std::to_string(program.left + 250) + " " +
              std::to_string(program.top + 180));
  Screenshot covered = program.waitFor(dir, [&](const Screenshot& shot) { return program.at(shot, 320, 240) != 0xFF0000; });
  ASSERT_NE(program.at(covered, 320, 240), 0xFF0000u) << "the other window covers ours";
  program.run("windowmove " + source.window + " 0 0");
  EXPECT_EQ(program.waitForPicture(dir, own), 0) << "our picture is back without activating the window";
  EXPECT_FALSE(program.active());

  // Made larger while inactive, the window shows the same picture centred in it.
  program.run("windowsize " + program.window + " 800 600");
  EXPECT_EQ(program.waitForPicture(dir, own, 80, 60), 0) << "the picture centred in the larger window";
  EXPECT_FALSE(program.active());

  // The click that activates the window presses the background button too.
  program.clickAt(80 + 20, 60 + 10);
  program.moveTo(80 + 400, 60 + 300);
  Screenshot light = program.waitForPixel(dir, 80 + 320, 60 + 470, 0xFFFFFF);
  EXPECT_EQ(program.at(light, 80 + 320, 60 + 470), 0xFFFFFFu) << "one click activates the window and turns it white";
  EXPECT_TRUE(program.active());
}

// The slider's grip: a filled box 19 pixels wide from y = 220; its centre x, or -1.
int gripCentre(const WindowedProgram& program, const Screenshot& shot) {
  int run = 0;
  for (int x = 0; x < 640; ++x) {
    run = program.at(shot, x, 230) == 0xFFFFFF ? run + 1 : 0;
    if (run == 19) return x - 8;
  }
  return -1;
}

TEST(Window, AbsoluteAndRelativePointerMovesActAlike) {
  START_DESKTOP();
  writePng(dir.file("red.png"), solidPixels(100, 50, 0xFFFF0000));
  WindowedProgram program(server, dir, {"red.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  struct Way {
    const char* name;
    bool absolute;
  };
  const Way ways[] = {{"absolute", true}, {"relative", false}};
  auto moveBy = [&](const Way& way, int fromX, int fromY, int dx, int dy) {
    if (way.absolute) {
      program.moveTo(fromX + dx, fromY + dy);
    } else {
      program.run("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
    }
  };

  // The background button at the top left is filled while the pointer is on it.
  for (const Way& way : ways) {
    program.moveTo(400, 300);
    program.waitForPixel(dir, 2, 2, 0);
    moveBy(way, 400, 300, -380, -290);
    Screenshot hovered = program.waitForPixel(dir, 2, 2, 0xFFFFFF);
    EXPECT_EQ(program.at(hovered, 2, 2), 0xFFFFFFu) << way.name << " move onto the button";
  }

  // From the confirm screen on to the playback screen: the sheet as one cell.
  for (auto [x, y] : {std::pair{265, 390}, {325, 390}, {160, 240}, {80, 395}}) program.clickAt(x, y);
  program.moveTo(600, 470);
  int grip = -1;
  program.waitFor(dir, [&](const Screenshot& shot) { return (grip = gripCentre(program, shot)) != -1; });
  ASSERT_NE(grip, -1) << "the playback screen's slider";

  // The grip follows a drag by 40 pixels to the left, however the pointer moves.
  for (const Way& way : ways) {
    program.moveTo(grip, 240);
    program.run("mousedown 1");
    std::this_thread::sleep_for(100ms);
    moveBy(way, grip, 240, -40, 0);
    int now = -1;
    program.waitFor(dir, [&](const Screenshot& shot) { return (now = gripCentre(program, shot)) == grip - 40; });
    program.run("mouseup 1");
    EXPECT_EQ(now, grip - 40) << way.name << " drag of the slider";
    grip = now;
  }
  EXPECT_EQ(program.escape(), 0);
}

}  // namespace
