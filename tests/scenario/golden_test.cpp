// What the program makes, held against files an earlier build of it made
// (tests/golden/expected/, never made anew by the build under test): every
// export of a table of exports byte for byte with its notes, and a replay
// through every screen in both languages with its state dumps, its pictures
// and the list it saved. A change to how the code is laid out must leave all
// of them as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = KAVRIN_GOLDEN_DIR;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder holding the sheet and the saved list the exports read.
void layInput(const fs::path& folder) {
  for (const fs::directory_entry& file : fs::directory_iterator(kGolden / "input")) {
    fs::copy_file(file.path(), folder / file.path().filename());
  }
}

struct ExportCase {
  std::string out;
  std::vector<std::string> arguments;
};

std::vector<ExportCase> exportCases() {
  std::vector<ExportCase> cases;
  for (const std::string& line : linesOf(readFile((kGolden / "exports.txt").string()))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    ExportCase c;
    words >> c.out;
    for (std::string word; words >> word;) c.arguments.push_back(word);
    cases.push_back(c);
  }
  return cases;
}

// The notes the exports printed: "OUT<tab>line" for each that printed one.
std::string expectedNote(const std::string& out) {
  for (const std::string& line : linesOf(readFile((kGolden / "expected/export-notes.txt").string()))) {
    if (line.rfind(out + "\t", 0) == 0) return line.substr(out.size() + 1) + "\n";
  }
  return "";
}

// The files an export wrote beside the input, by their names relative to the folder.
std::vector<fs::path> writtenFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), folder);
    if (fs::exists(kGolden / "input" / relative) && relative.parent_path().empty()) continue;
    files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Golden, EveryExportIsByteForByteTheEarlierBuildsFile) {
  const std::vector<ExportCase> cases = exportCases();
  ASSERT_GE(cases.size(), 10u) << "the table of exports was not read";
  const fs::path expected = kGolden / "expected/exports";
  size_t compared = 0;
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.out);
    TempDir dir;
    layInput(dir.path);
    std::vector<std::string> args = {"--export", c.out};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    args.insert(args.end(), {"--lang", "ja"});
    const ChildRun run = runKavrin(kavrinLaunch(args, dir.path));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, expectedNote(c.out));
    const std::vector<fs::path> written = writtenFiles(dir.path);
    ASSERT_FALSE(written.empty());
    for (const fs::path& file : written) {
      ASSERT_TRUE(fs::exists(expected / file)) << file << " was not written by the earlier build";
      EXPECT_TRUE(readFile((dir.path / file).string()) == readFile((expected / file).string()))
          << file << " differs from the earlier build's";
      ++compared;
    }
  }
  // Every expected file was made by some export of the table.
  size_t expectedCount = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(expected)) {
    expectedCount += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(compared, expectedCount);
}

class GoldenScreens : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenScreens, EveryScreenStateAndSavedListIsTheEarlierBuilds) {
  const std::string lang = GetParam();
  const fs::path expected = kGolden / "expected" / ("screens-" + lang);
  TempDir dir;
  fs::copy_file(kGolden / "input/sheet.png", dir.path / "sheet.png");
  const ChildRun run =
      runKavrin(kavrinLaunch({"--lang", lang, "--replay", (kGolden / "screens.replay").string()}, dir.path));
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::vector<std::string> states = linesOf(run.out);
  const std::vector<std::string> expectedStates = linesOf(readFile((expected / "states.jsonl").string()));
  ASSERT_EQ(states.size(), expectedStates.size());
  for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], expectedStates[i]) << "state dump " << i + 1;

  int shots = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(expected)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    const Pixels want = readPngFile(entry.path().string());
    const Pixels got = readPngFile((dir.path / name).string());
    EXPECT_TRUE(got.width == want.width && got.height == want.height && got.argb == want.argb)
        << name << " differs from the earlier build's picture";
    ++shots;
  }
  EXPECT_EQ(shots, 15);
  EXPECT_TRUE(readFile((dir.path / "Kavrin~animation_mode~.txt").string()) ==
              readFile((expected / "saved-list.txt").string()))
      << "the saved list differs from the earlier build's";
}

INSTANTIATE_TEST_SUITE_P(Languages, GoldenScreens, ::testing::Values("ja", "en"));

}  // namespace
