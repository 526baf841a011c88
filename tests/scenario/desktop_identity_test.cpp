// How the window presents itself to a desktop, under Xvfb with a window manager
// (openbox): its X11 class and icon, read back with xprop, and the size it
// opens at for the screen it is on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/x_window.h"

namespace {

using namespace std::chrono_literals;

// Xvfb of the given screen size with openbox managing it.
struct ManagedDesktop {
  XServer server;
  WindowManager manager{server};
  explicit ManagedDesktop(const std::string& screenSize) : server(screenSize) {}
  bool running() const { return !server.display.empty() && manager.running; }
};

// The client area's size, once it shows the expected one (or ten seconds have
// passed) and again a while later: the window grows to its multiple only after
// it is mapped, so a size seen early may still change.
std::string sizeAfterStart(WindowedProgram& program, const std::string& expected) {
  auto size = [&] {
    program.readGeometry();
    return std::to_string(program.width) + "x" + std::to_string(program.height);
  };
  for (int i = 0; i < 50 && size() != expected; ++i) std::this_thread::sleep_for(200ms);
  std::this_thread::sleep_for(1500ms);
  return size();
}

TEST(DesktopIdentity, WindowHasTheClassOfTheDesktopEntryAndAnIcon) {
  std::string missing;
  if (desktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  ManagedDesktop desktop("1024x768");
  ASSERT_TRUE(desktop.running()) << "Xvfb with openbox did not start";
  TempDir dir;
  WindowedProgram kavrin(desktop.server, dir, {});
  ASSERT_FALSE(kavrin.window.empty()) << "no window appeared";
  auto xprop = [&](const char* property) {
    return xClient(desktop.server.display, {"xprop", "-id", kavrin.window, property}).out;
  };
  EXPECT_EQ(xprop("WM_CLASS"), "WM_CLASS(STRING) = \"kavrin\", \"Kavrin\"");
  const std::string icons = xprop("_NET_WM_ICON");
  const std::string icon = icons.substr(0, icons.find('\n', icons.find('\n') + 1));  // its first two lines
  EXPECT_NE(icon.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon;
  EXPECT_NE(icon.find("Icon (64 x 64):"), std::string::npos) << icon;
}

TEST(DesktopIdentity, WindowOpensAtTheLargestMultipleThatFitsWithItsFrame) {
  std::string missing;
  if (desktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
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
    ASSERT_TRUE(desktop.running()) << "Xvfb with openbox did not start";
    TempDir dir;
    WindowedProgram kavrin(desktop.server, dir, c.args);
    ASSERT_FALSE(kavrin.window.empty()) << "no window appeared on " << c.screen;
    EXPECT_EQ(sizeAfterStart(kavrin, c.size), c.size) << "on " << c.screen;
  }
}

}  // namespace
