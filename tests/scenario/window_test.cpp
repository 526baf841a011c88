// The real window under an X server: xdotool moves and clicks, a screenshot of
// the X screen is read back. This is the event path a user's clicks take.
// Under a window manager, another application's window takes the focus and
// drags a file onto ours, as on a desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"
#include "support/x_window.h"

namespace {

using namespace std::chrono_literals;

// The drag source is a GTK program; GTK's Python binding is the system one.
constexpr const char* kSystemPython = "/usr/bin/python3";

// A desktop with a window manager and the drag source's toolkit.
bool dragDesktopToolsMissing(std::string& missing) {
  if (desktopToolsMissing(missing)) return true;
  std::string gtk = std::string(kSystemPython) + " -c \"import gi; gi.require_version('Gtk', '3.0')\" 2>/dev/null";
  if (std::system(gtk.c_str()) != 0) {
    missing = "python3-gi with gir1.2-gtk-3.0";
    return true;
  }
  return false;
}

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
    pid = startOnDisplay(server, {kSystemPython, script, "file://" + file});
    window = waitForWindow(server.display, {"--name", "^Drag source$"}, "the drag source's window");
  }
  ~DragSource() { stopProcess(pid); }
};

TEST(Window, RealWindowSwitchesBackgroundAndEndsOnEscape) {
  std::string missing;
  if (windowToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  WindowedProgram program(server, dir, {});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  EXPECT_EQ(program.xdotool("getwindowname " + program.window), "Kavrin ~animation mode~");

  program.moveTo(400, 300);
  Screenshot dark = program.waitForPixel(dir, 0, 0, 0xFFFFFF);
  EXPECT_EQ(program.width, 640);
  EXPECT_EQ(program.height, 480);
  ASSERT_EQ(dark.width, 1024) << "the screenshot could not be read";
  EXPECT_EQ(dark.at(program.left + 320, program.top + 470), 0u) << "the window starts black";
  EXPECT_EQ(dark.at(program.left, program.top), 0xFFFFFFu) << "the background button's outline at the top left";

  program.clickAt(20, 10);
  program.moveTo(400, 300);
  Screenshot light = program.waitForPixel(dir, 320, 470, 0xFFFFFF);
  EXPECT_EQ(light.at(program.left + 320, program.top + 470), 0xFFFFFFu) << "one click turns the window white";

  // A tap quicker than a frame still counts as one click.
  program.moveTo(20, 10);
  program.xdotool("click 1");
  std::this_thread::sleep_for(150ms);
  program.moveTo(400, 300);
  Screenshot again = program.waitForPixel(dir, 320, 470, 0);
  EXPECT_EQ(again.at(program.left + 320, program.top + 470), 0u) << "a quick tap turns it black again";

  EXPECT_EQ(program.escape(), 0);
}

TEST(Window, ScreensSpeakTheLanguageTheLocaleNames) {
  std::string missing;
  if (windowToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  // The drop screen as the replay draws it in English, the pointer aside.
  ReplayResult reference = runReplayWith({"--lang", "en"}, "move 600 470\nframe 2\nshot drop.png\n", dir.path);
  ASSERT_EQ(reference.exitCode, 0) << reference.stderrText;

  // Without --lang the window takes the language of the user's locale.
  WindowedProgram program(server, dir, {}, {{"LANG", "de_DE.UTF-8"}});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  EXPECT_EQ(program.waitForPicture(dir, readPngFile(dir.file("drop.png"))), 0) << "a German locale gets English";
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

// The letter keys and Shift as the window reports them: on the order screen
// A appends every cell, Backspace clears, and a Shift-click appends the cells
// between the last entry and the clicked one.
TEST(Window, LetterAndShiftKeysOfTheWindowReachTheOrderScreen) {
  std::string missing;
  if (windowToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  TempDir dir;
  writePng(dir.file("red.png"), solidPixels(150, 50, 0xFFFF0000));
  WindowedProgram program(server, dir, {"red.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  ASSERT_EQ(program.at(program.waitForPixel(dir, 320, 240, 0xFF0000), 320, 240), 0xFF0000u) << "no sheet shown";
  const auto key = [&](const std::string& keys) {
    program.xdotool("windowfocus --sync " + program.window + " " + keys);
    std::this_thread::sleep_for(150ms);
  };
  // はい, then 3 cells across (the fields centred left of the sheet's view at x 245), 次へ.
  program.clickAt(260, 385);
  program.clickAt(89, 310);
  key("key 3");
  program.clickAt(600, 470);
  program.clickAt(320, 385);
  program.moveTo(600, 470);
  // The three cells' middles, 50 view pixels apart; a registered cell is blended
  // over the black window, an unregistered one shows the sheet's red.
  const int cellX[] = {110, 160, 210};
  constexpr int kCellY = 240;
  const auto registered = [&](const Screenshot& shot, int cell) {
    return (program.at(shot, cellX[cell], kCellY) >> 16) < 0xC0;
  };
  Screenshot order = program.waitForPixel(dir, cellX[2], kCellY, 0xFF0000);
  ASSERT_EQ(program.at(order, cellX[2], kCellY), 0xFF0000u) << "the order screen with three cells was not reached";

  key("key a");
  Screenshot all = program.waitFor(dir, "every cell registered", [&](const Screenshot& shot) {
    return registered(shot, 0) && registered(shot, 1) && registered(shot, 2);
  });
  EXPECT_TRUE(registered(all, 0) && registered(all, 1) && registered(all, 2)) << "A did not register every cell";

  key("key BackSpace");
  Screenshot cleared = program.waitForPixel(dir, cellX[1], kCellY, 0xFF0000);
  EXPECT_EQ(program.at(cleared, cellX[1], kCellY), 0xFF0000u) << "Backspace did not clear the order";

  program.clickAt(cellX[0], kCellY);
  key("keydown Shift_L");
  program.clickAt(cellX[2], kCellY);
  key("keyup Shift_L");
  program.moveTo(600, 470);
  Screenshot range = program.waitFor(dir, "the middle cell registered by the range", [&](const Screenshot& shot) {
    return registered(shot, 1);
  });
  EXPECT_TRUE(registered(range, 1)) << "the Shift-click did not register the cell between";
  EXPECT_EQ(program.escape(), 0);
}

// A desktop with a window manager: its server and working folder.
#define START_DESKTOP()                                                              \
  std::string missing;                                                               \
  if (dragDesktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed"; \
  XServer server;                                                                    \
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";                      \
  TempDir dir;                                                                       \
  WindowManager manager(server)

// Until the drag source is the active window.
bool waitUntilActive(WindowedProgram& program, const DragSource& source) {
  for (int i = 0; i < 50; ++i) {
    if (program.xdotool("getactivewindow") == source.window) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// A file dragged from the active GTK source onto the window started by
// command (WindowedProgram's program) shows on the confirm screen without a click, and
// one click on "はい" reaches the split screen, as the replay draws them.
void dragThenOneClickGoesOn(const XServer& server, const TempDir& dir, const std::vector<std::string>& command) {
  writePng(dir.file("red.png"), solidPixels(100, 50, 0xFFFF0000));
  // The split screen as the replay draws it, the pointer aside.
  ReplayResult reference =
      runReplay("drop red.png\nframe 2\n" + click(265, 390) + "move 600 470\nframe 2\nshot split.png\n", dir.path);
  ASSERT_EQ(reference.exitCode, 0) << reference.stderrText;
  const Pixels split = readPngFile(dir.file("split.png"));

  WindowedProgram program(server, dir, {}, kPinnedLocale, command);
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.waitForPixel(dir, 0, 0, 0xFFFFFF);
  DragSource source(server, dir, dir.file("red.png"));
  ASSERT_FALSE(source.window.empty()) << "the drag source did not open";
  ASSERT_TRUE(waitUntilActive(program, source));

  // Pressed on the source's label, carried onto the middle of our window, let go.
  program.xdotool("mousemove --window " + source.window + " 80 60 mousedown 1");
  for (int step = 1; step <= 10; ++step) {
    program.moveTo(-100 + 42 * step, -40 + 28 * step);
    std::this_thread::sleep_for(50ms);
  }
  program.xdotool("mouseup 1");
  Screenshot confirm = program.waitForPixel(dir, 320, 240, 0xFF0000);
  EXPECT_EQ(program.at(confirm, 320, 240), 0xFF0000u) << "the confirm screen shows the sheet without a click";
  EXPECT_FALSE(program.active()) << "the drag source kept the focus";

  program.clickAt(265, 390);  // "はい", activating the window at the same time
  program.moveTo(600, 470);
  EXPECT_EQ(program.waitForPicture(dir, split), 0) << "one click reaches the split screen";
  EXPECT_TRUE(program.active());
  EXPECT_EQ(program.escape(), 0);
}

TEST(Window, FileDraggedFromAnActiveApplicationShowsAtOnceAndOneClickGoesOn) {
  START_DESKTOP();
  dragThenOneClickGoesOn(server, dir, {});
}

// The same with kavrin.exe under Wine, which hands the X drag and drop to the
// program as a Windows drop. tests/windows/run-windows-checks.sh names the exe
// (with the Wine prefix in WINEPREFIX); without it the test has nothing to run.
TEST(Window, UnderWineAFileDraggedFromAGtkSourceIsDroppedAndOneClickGoesOn) {
  const char* exe = std::getenv("KAVRIN_WINDOWS_EXE");
  if (!exe) GTEST_SKIP() << "KAVRIN_WINDOWS_EXE names no kavrin.exe (tests/windows/run-windows-checks.sh sets it)";
  START_DESKTOP();
  dragThenOneClickGoesOn(server, dir, {"wine", exe});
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

  program.xdotool("windowmove " + source.window + " " + std::to_string(program.left + 250) + " " +
                  std::to_string(program.top + 180));
  Screenshot covered = program.waitFor(dir, "the other window to cover ours",
                                       [&](const Screenshot& shot) { return program.at(shot, 320, 240) != 0xFF0000; });
  ASSERT_NE(program.at(covered, 320, 240), 0xFF0000u) << "the other window covers ours";
  program.xdotool("windowmove " + source.window + " 0 0");
  EXPECT_EQ(program.waitForPicture(dir, own), 0) << "our picture is back without activating the window";
  EXPECT_FALSE(program.active());

  // Made larger while inactive, the window shows the same picture centred in it.
  program.xdotool("windowsize " + program.window + " 800 600");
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
      program.xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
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
  program.waitFor(dir, "the playback screen's slider",
                  [&](const Screenshot& shot) { return (grip = gripCentre(program, shot)) != -1; });
  ASSERT_NE(grip, -1) << "the playback screen's slider";

  // The grip follows a drag by 40 pixels to the left, however the pointer moves.
  for (const Way& way : ways) {
    program.moveTo(grip, 240);
    program.xdotool("mousedown 1");
    std::this_thread::sleep_for(100ms);
    moveBy(way, grip, 240, -40, 0);
    int now = -1;
    program.waitFor(dir, "the slider's grip to follow the drag",
                    [&](const Screenshot& shot) { return (now = gripCentre(program, shot)) == grip - 40; });
    program.xdotool("mouseup 1");
    EXPECT_EQ(now, grip - 40) << way.name << " drag of the slider";
    grip = now;
  }
  EXPECT_EQ(program.escape(), 0);
}

}  // namespace
