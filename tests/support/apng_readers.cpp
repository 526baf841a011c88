/*
 * Reads one animated PNG with two separate programs and compares what they report. Frames and
 * delays in the result come from apngdis; disposals, blends, the play count and the default-image
 * flag come from Pillow, whose own frames and durations serve only for comparison. Both run as
 * child processes under one time limit and leave their frames as PNG files in a temporary folder,
 * from which they are loaded as pixels. Problems are recorded as non-fatal GoogleTest failures, so
 * the caller still gets a result, possibly with empty lists.
 */
#include "support/apng_readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Debian's Pillow is a package of the system's own Python.
constexpr const char* kSystemPython = "/usr/bin/python3";
constexpr const char* kApngdis = "/usr/bin/apngdis";
constexpr std::chrono::seconds kReaderLimit{120};

// One line for the animation, then one a frame, each frame as Pillow shows it
// written to FOLDER/N.png.
constexpr const char* kPillowReader = R"(import json, sys
from PIL import Image, ImageSequence
image = Image.open(sys.argv[1])
print(json.dumps({"format": image.format, "plays": image.info.get("loop"), "frames": image.n_frames,
                  "defaultImage": bool(image.info.get("default_image", False))}))
for n, frame in enumerate(ImageSequence.Iterator(image)):
    frame.convert("RGBA").save(f"{sys.argv[2]}/{n + 1}.png")
    print(json.dumps({"duration": frame.info["duration"], "disposal": frame.info["disposal"],
                      "blend": frame.info["blend"]}))
)";

// A timeout only marks the test as failed; the run is still returned, so callers check exitCode
// before using its output.
ChildRun runReader(const std::vector<std::string>& argv, const fs::path& workDir) {
  Launch launch;
  launch.argv = argv;
  launch.workDir = workDir;
  const ChildRun run = runToEnd(launch, kReaderLimit);
  EXPECT_FALSE(run.timedOut) << argv[0] << " was stopped after " << kReaderLimit.count() << " s";
  return run;
}

struct PillowFrames {
  std::vector<Pixels> frames;
  std::vector<double> durations;  // ms
  std::vector<int> disposals, blends;
  int plays = -1;
  // Starts true so that a failed read, negated in readApng, leaves firstFrameIsTheImage false.
  bool defaultImage = true;
};

PillowFrames readWithPillow(const std::string& path) {
  PillowFrames read;
  TempDir out;
  // The child runs inside the temporary folder, so a relative path must be made absolute or it
  // would be looked up there.
  const ChildRun run = runReader({kSystemPython, "-c", kPillowReader, fs::absolute(path).string(), out.path.string()},
                                 out.path);
  if (run.exitCode != 0) {
    ADD_FAILURE() << "Pillow (python3-pil, which scripts/ensure-packages.sh test installs) cannot read " << path
                  << ": " << run.err;
    return read;
  }
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  const nlohmann::json animation = nlohmann::json::parse(line);
  EXPECT_EQ(animation["format"], "PNG") << path;
  // A missing loop entry arrives as JSON null and becomes -1, which keeps it apart from 0, endless
  // play.
  read.plays = animation["plays"].is_null() ? -1 : animation["plays"].get<int>();
  read.defaultImage = animation["defaultImage"];
  // Counts from 1 to match the script's file names: the first line after the animation's belongs
  // to 1.png.
  for (int n = 1; std::getline(lines, line); ++n) {
    const nlohmann::json frame = nlohmann::json::parse(line);
    read.durations.push_back(frame["duration"]);
    read.disposals.push_back(frame["disposal"]);
    read.blends.push_back(frame["blend"]);
    read.frames.push_back(readPngFile(out.file(std::to_string(n) + ".png")));
  }
  EXPECT_EQ(static_cast<int>(read.frames.size()), animation["frames"].get<int>()) << path;
  return read;
}

// apngdis writes PREFIXn.png and PREFIXn.txt ("delay=NUM/DEN") beside the
// file it reads, n of as many digits as the frame count has.
void readWithApngdis(const std::string& path, ApngReadBack& read) {
  if (access(kApngdis, X_OK) != 0) {
    ADD_FAILURE() << kApngdis << " is missing: scripts/ensure-packages.sh test installs it";
    return;
  }
  TempDir out;
  // Working on a copy keeps the extracted files out of the folder that holds the original.
  fs::copy_file(path, out.path / "anim.apng");
  const ChildRun run = runReader({kApngdis, "anim.apng", "frame"}, out.path);
  if (run.exitCode != 0) {
    ADD_FAILURE() << "apngdis cannot read " << path << ": " << run.out << run.err;
    return;
  }
  int count = 0;
  for (const auto& entry : fs::directory_iterator(out.path)) count += entry.path().extension() == ".txt";
  // The width of the number follows the count: 9 frames give frame1 to frame9, 12 give frame01 to
  // frame12.
  const int digits = static_cast<int>(std::to_string(count).size());
  for (int n = 1; n <= count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%0*d", digits, n);
    int numerator = 0, denominator = 0;
    const std::string delay = readFile(out.file(std::string(name) + ".txt"));
    EXPECT_EQ(std::sscanf(delay.c_str(), "delay=%d/%d", &numerator, &denominator), 2) << name << ": " << delay;
    read.delayNumerators.push_back(numerator);
    read.delayDenominators.push_back(denominator);
    read.frames.push_back(readPngFile(out.file(std::string(name) + ".png")));
  }
}

}  // namespace

ApngReadBack readApng(const std::string& path) {
  ApngReadBack read;
  readWithApngdis(path, read);
  const PillowFrames pillow = readWithPillow(path);
  read.disposals = pillow.disposals;
  read.blends = pillow.blends;
  read.plays = pillow.plays;
  read.firstFrameIsTheImage = !pillow.defaultImage;
  EXPECT_EQ(pillow.frames.size(), read.frames.size()) << path << ": Pillow and apngdis count other frames";
  // The count check above does not stop the function, so the loop ends with the shorter list.
  for (size_t i = 0; i < pillow.frames.size() && i < read.frames.size(); ++i) {
    EXPECT_EQ(pillow.frames[i].argb, read.frames[i].argb) << path << ": Pillow and apngdis differ in frame " << i + 1;
    // Milliseconds from the fraction: delay=1/8 gives 1000.0 * 1 / 8 = 125. The leading 1000.0
    // makes the whole expression floating point, so 1/30 stays 33.33 and is not cut to 33.
    const double exact = 1000.0 * read.delayNumerators[i] / read.delayDenominators[i];
    EXPECT_NEAR(pillow.durations[i], exact, 1e-6) << path << ": Pillow and apngdis differ in frame " << i + 1
                                                  << "'s delay";
  }
  return read;
}
