// The Japanese face is found through fontconfig: with only another Japanese
// face installed the screens still draw and the digits still advance 9 px;
// with none, one line names the package and the exit status is 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/kit.h"
#include "support/test_support.h"

namespace {

// A fontconfig set-up of the test's own whose only font folder holds the given faces.
struct FontSetup {
  TempDir dir;
  std::string savedConfig;
  bool hadConfig = false;
  explicit FontSetup(const std::vector<std::filesystem::path>& faces) {
    std::filesystem::create_directory(dir.path / "fonts");
    for (const auto& face : faces) std::filesystem::copy_file(face, dir.path / "fonts" / face.filename());
    writeFile(dir.file("fonts.conf"), "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                      "<fontconfig>\n  <dir>" + dir.file("fonts") + "</dir>\n  <cachedir>" +
                                          dir.file("cache") + "</cachedir>\n</fontconfig>\n");
    if (const char* old = std::getenv("FONTCONFIG_FILE")) {
      hadConfig = true;
      savedConfig = old;
    }
    setenv("FONTCONFIG_FILE", dir.file("fonts.conf").c_str(), 1);
  }
  ~FontSetup() {
    if (hadConfig) {
      setenv("FONTCONFIG_FILE", savedConfig.c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
  }
};

const std::filesystem::path kVlGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const std::filesystem::path kVlPGothic = "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf";
const std::filesystem::path kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Each digit advances 9 px, measured and drawn: a digit drawn after a "0" at
// x - 9 lands on exactly the pixels of the same digit drawn alone at x.
void expectDigitsAdvanceNinePixels(const std::string& face) {
  HeadlessProgram program;
  EXPECT_EQ(kitTextWidth("0123456789", 10), 90) << face;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const char alone[] = {digit, '\0'};
    const char afterZero[] = {'0', digit, '\0'};
    EXPECT_EQ(kitTextWidth(alone, 1), 9) << face << " digit " << digit;
    kitClearScreen();
    kitDrawText(100, 0, alone, kitColor(255, 255, 255));
    std::vector<std::uint32_t> aloneMask;
    for (int y = 0; y < 20; ++y) {
      for (int x = 100; x < 109; ++x) aloneMask.push_back(backBufferPixel(x, y));
    }
    kitClearScreen();
    kitDrawText(91, 0, afterZero, kitColor(255, 255, 255));
    std::vector<std::uint32_t> pairMask;
    for (int y = 0; y < 20; ++y) {
      for (int x = 100; x < 109; ++x) pairMask.push_back(backBufferPixel(x, y));
    }
    EXPECT_EQ(pairMask, aloneMask) << face << " digit " << digit;
    int lit = 0;
    for (std::uint32_t p : aloneMask) lit += p != 0;
    EXPECT_GT(lit, 3) << face << " digit " << digit << " draws nothing";
  }
}

TEST(FontConfig, DigitsAdvanceNinePixelsWhicheverJapaneseFaceIsFound) {
  int tried = 0;
  for (const auto& face : {kIpaGothic, kVlGothic, kVlPGothic}) {
    if (!std::filesystem::exists(face)) continue;
    FontSetup setup({face});
    expectDigitsAdvanceNinePixels(face.filename().string());
    ++tried;
  }
  if (tried == 0) GTEST_SKIP() << "neither IPAGothic nor VL Gothic is installed";
}

TEST(FontConfig, WithOnlyAnotherJapaneseFaceTheScreensDraw) {
  if (!std::filesystem::exists(kVlGothic)) GTEST_SKIP() << "fonts-vlgothic is not installed";
  FontSetup setup({kVlGothic});
  TempDir work;
  ReplayResult r = runReplay("frame 1\nshot drop.png\n", work.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  // The drop screen's heading is drawn in white around y = 240 of the black surface.
  Pixels shot = readPngFile(work.file("drop.png"));
  int lit = 0;
  for (int y = 230; y < 250; ++y) {
    for (int x = 100; x < 540; ++x) lit += shot.rgb(x, y) == 0xFFFFFF;
  }
  EXPECT_GT(lit, 200) << "the heading has no text pixels";
}

TEST(FontConfig, WithoutAnyJapaneseFaceOneLineNamesThePackageAndExitIsOne) {
  FontSetup setup({});
  TempDir work;
  ReplayResult r = runReplay("frame 1\n", work.path);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_EQ(r.stderrText, "kavrin: no Japanese font is installed (install the package fonts-ipafont-gothic)\n");
}

}  // namespace
