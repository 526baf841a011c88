// The atlas writer's rules: per-frame durations with the rounding carried,
// unique animation names, and the JSON read back by nlohmann-json.
#include "export/atlas_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Checks the atlas export in two layers. The duration and naming helpers are called directly with
// small tables, then whole animations go through atlasJson and the text is parsed back, where the
// same durations and names must turn up again. The duration figures rest on 60 frames to the
// second, so an entry of n frames lasts n * 1000 / 60 ms. The tests share no state and can run in
// any order.
struct DurationCase {
  int entries;
  int framesPerCell;
  std::vector<int> durations;
};

TEST(AtlasJson, DurationsCarryTheRounding) {
  // Each duration is the difference of two rounded end times, so no error piles up. With 7 frames
  // the ends 116.67, 233.33, 350 and 466.67 round to 117, 233, 350 and 467, which gives 117, 116,
  // 117, 117.
  const DurationCase cases[] = {
      {2, 30, {500, 500}},                    // the starting speed: exact
      {4, 7, {117, 116, 117, 117}},           // 116 2/3 ms
      {3, 2, {33, 34, 33}},                   // 33 1/3 ms
      {5, 1, {17, 16, 17, 17, 16}},           // 16 2/3 ms, the fastest
      {1, 60, {1000}},                        // the slowest
      {3, 59, {983, 984, 983}},               // 983 1/3 ms
  };
  for (const DurationCase& c : cases) {
    EXPECT_EQ(entryDurations(std::vector<int>(c.entries, 1), c.framesPerCell), c.durations)
        << c.entries << " entries of " << c.framesPerCell << " frames";
  }
}

TEST(AtlasJson, DurationsAddUpToTheRoundedLength) {
  for (int framesPerCell = 1; framesPerCell <= 60; ++framesPerCell) {
    for (int entries = 1; entries <= 108; ++entries) {
      const std::vector<int> durations = entryDurations(std::vector<int>(entries, 1), framesPerCell);
      const long long total = std::accumulate(durations.begin(), durations.end(), 0LL);
      // The exact length is a multiple of 50/3 ms, so its fraction is 0, 1/3 or 2/3 and never a
      // tie: how halves are rounded cannot matter here.
      EXPECT_EQ(total, std::llround(entries * framesPerCell * 1000.0 / 60.0))
          << entries << " entries of " << framesPerCell << " frames";
    }
  }
}

TEST(AtlasJson, NamesUsedAgainGetANumber) {
  // Each case is a pair, the names given and the names expected in the same order. The first use
  // of a name keeps it as it is.
  const std::vector<std::vector<std::string>> cases[] = {
      {{"walk", "run"}, {"walk", "run"}},
      {{"walk", "walk", "walk"}, {"walk", "walk (2)", "walk (3)"}},
      {{"歩く", "setup 1", "歩く"}, {"歩く", "setup 1", "歩く (2)"}},
      // A number already taken by a name of its own is passed over.
      {{"walk", "walk (2)", "walk"}, {"walk", "walk (2)", "walk (3)"}},
      {{"walk (2)", "walk", "walk"}, {"walk (2)", "walk", "walk (3)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(uniqueNames(c[0]), c[1]);
}

TEST(AtlasJson, FramesAreNumberedThroughTheFileAndTaggedPerAnimation) {
  const Rect a{0, 0, 33, 7}, b{33, 0, 33, 7}, c{66, 21, 33, 7};
  // Both animations ask for the same name, and b stands twice in the first: a repeated rectangle
  // still gets a frame of its own. The empty braces leave the holds out, which counts as one for
  // each entry.
  const std::vector<AtlasAnimation> animations = {
      {"walk", {a, b, b, c}, 7, false, {}, false},
      {"walk", {c, a}, 30, true, {}, false},
  };
  const std::string text = atlasJson({"../sheets/walk.png", 100, 30}, animations, {"Kavrin https://example.org/kavrin", "1.0.0"});
  // Layout has to be checked on the raw text, since parsing drops white space. These 30 characters
  // fix the two-space indent and put "frames" first.
  ASSERT_EQ(text.substr(0, 30), "{\n  \"frames\": {\n    \"0\": {\n   ");
  ASSERT_EQ(text.back(), '\n');
  // ordered_json keeps the keys in file order. Plain json would sort them, and the dump()
  // comparisons below would then see "h" before "w" and "direction" before "name".
  const nlohmann::ordered_json atlas = nlohmann::ordered_json::parse(text);

  const nlohmann::ordered_json& frames = atlas["frames"];
  const std::vector<Rect> rects = {a, b, b, c, c, a};
  const std::vector<int> durations = {117, 116, 117, 117, 500, 500};
  // Must stop the test on a mismatch, because the loop indexes rects and durations by frame
  // number.
  ASSERT_EQ(frames.size(), rects.size());
  int number = 0;
  for (const auto& [key, frame] : frames.items()) {
    SCOPED_TRACE("frame " + key);
    EXPECT_EQ(key, std::to_string(number));
    const Rect& r = rects[number];
    EXPECT_EQ(frame["frame"], (nlohmann::ordered_json{{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}));
    EXPECT_EQ(frame["rotated"], false);
    EXPECT_EQ(frame["trimmed"], false);
    EXPECT_EQ(frame["spriteSourceSize"], (nlohmann::ordered_json{{"x", 0}, {"y", 0}, {"w", r.width}, {"h", r.height}}));
    EXPECT_EQ(frame["sourceSize"], (nlohmann::ordered_json{{"w", r.width}, {"h", r.height}}));
    // A separate check of the type, as the library finds 117.0 equal to 117 and the next line
    // alone would let a fraction type through.
    EXPECT_TRUE(frame["duration"].is_number_integer());
    EXPECT_EQ(frame["duration"], durations[number]);
    ++number;
  }

  // The j delimiter is needed because "walk (2)" contains a bracket followed by a quote, which
  // would end a plain raw string early.
  const std::string byName = R"j({"walk":["0","1","2","3"],"walk (2)":["4","5"]})j";
  EXPECT_EQ(atlas["animations"].dump(), byName);
  const nlohmann::ordered_json& meta = atlas["meta"];
  EXPECT_EQ(meta["app"], "Kavrin https://example.org/kavrin");
  EXPECT_EQ(meta["version"], "1.0.0");
  EXPECT_EQ(meta["image"], "../sheets/walk.png");
  EXPECT_EQ(meta["format"], "RGBA8888");
  EXPECT_EQ(meta["size"].dump(), "{\"w\":100,\"h\":30}");
  // The scale is a string, not a number; so is "repeat" in the tags below.
  EXPECT_EQ(meta["scale"], "1");
  // Both ends of a tag are inclusive and numbering runs on, so four frames give 0 to 3 and the
  // next tag starts at 4. Only the animation whose first flag is set carries "repeat".
  const std::string tags =
      R"([{"name":"walk","from":0,"to":3,"direction":"forward"},)"
      R"j({"name":"walk (2)","from":4,"to":5,"direction":"forward","repeat":"1"}])j";
  EXPECT_EQ(meta["frameTags"].dump(), tags);
}

TEST(AtlasJson, HeldEntriesLastTheirWholeTimeWithTheRoundingCarried) {
  struct Case {
    std::vector<int> holds;
    int framesPerCell;
    std::vector<int> durations;
  };
  // A hold multiplies the entry's length before rounding. For holds 2, 1, 3 at one frame the ends
  // are 33.33, 50 and 100 ms, so the durations are 33, 17 and 50.
  const Case cases[] = {
      {{1, 1, 2, 1}, 6, {100, 100, 200, 100}},
      {{2, 1, 3}, 1, {33, 17, 50}},        // 33 1/3, 16 2/3, 50 ms
      {{9}, 60, {9000}},
      {{1, 9, 1}, 7, {117, 1050, 116}},    // 116 2/3, 1050, 116 2/3 ms
  };
  for (const Case& c : cases) EXPECT_EQ(entryDurations(c.holds, c.framesPerCell), c.durations);
}

// A ping-pong tag plays its frames forward and back: the tag says so, and the
// animations map spells the way back out, without its ends twice.
TEST(AtlasJson, APingPongAnimationIsTaggedAndSpelledOut) {
  const Rect a{0, 0, 8, 8}, b{8, 0, 8, 8}, c{16, 0, 8, 8}, d{24, 0, 8, 8};
  const std::vector<AtlasAnimation> animations = {
      {"idle", {a, b, c, d}, 6, false, {1, 1, 2, 1}, true},
      {"one", {a}, 6, true, {2}, true},  // one entry plays alone, forward
  };
  const nlohmann::ordered_json atlas =
      nlohmann::ordered_json::parse(atlasJson({"s.png", 32, 8}, animations, {"Kavrin", "1"}));
  std::vector<int> durations;
  for (const auto& [key, frame] : atlas["frames"].items()) durations.push_back(frame["duration"]);
  // Five frames, not seven: the way back adds no frames, only further mentions of their keys in
  // the animations map. The last 200 is 6 frames held twice.
  EXPECT_EQ(durations, std::vector<int>({100, 100, 200, 100, 200}));
  EXPECT_EQ(atlas["animations"].dump(), R"j({"idle":["0","1","2","3","2","1"],"one":["4"]})j");
  const std::string tags = R"([{"name":"idle","from":0,"to":3,"direction":"pingpong"},)"
                           R"j({"name":"one","from":4,"to":4,"direction":"forward","repeat":"1"}])j";
  EXPECT_EQ(atlas["meta"]["frameTags"].dump(), tags);
}

TEST(AtlasJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // 0x82 is a continuation byte with no lead byte before it. Written out unchanged, it would make
  // the parse below throw.
  const std::string text = atlasJson({"walk.png", 4, 4}, {{"walk\x82", {{0, 0, 2, 2}}, 1, false, {}, false}}, {"Kavrin", "1"});
  const nlohmann::json atlas = nlohmann::json::parse(text);
  // EF BF BD is U+FFFD in UTF-8, one for the single bad byte; the letters before it stay.
  EXPECT_EQ(atlas["meta"]["frameTags"][0]["name"], "walk\xEF\xBF\xBD");
}

}  // namespace
