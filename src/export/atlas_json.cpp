/*
 * Turns a list of animations over one sheet into a JSON text. The entries of all the animations go
 * into one frames object under running numbers, and both the animations map and meta.frameTags
 * point back at those numbers. Names are made unique first, because the map is keyed by name and a
 * repeated key would overwrite an earlier animation. Holds become milliseconds through
 * entryDurations and the play order comes from the play clock.
 */
#include "export/atlas_json.h"

#include <set>

#include <nlohmann/json.hpp>

#include "export/export_frames.h"
#include "model/play_clock.h"

namespace {

// Keys keep the order they are written in: frames by number, fields as the
// loaders' own tools write them.
using Json = nlohmann::ordered_json;

constexpr int kMillisecondsPerSecond = 1000;

Json size(int w, int h) { return Json{{"w", w}, {"h", h}}; }

Json frame(const Rect& cell, int duration) {
  return Json{
      {"frame", {{"x", cell.x}, {"y", cell.y}, {"w", cell.width}, {"h", cell.height}}},
      {"rotated", false},
      {"trimmed", false},
      {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", cell.width}, {"h", cell.height}}},
      {"sourceSize", size(cell.width, cell.height)},
      {"duration", duration},
  };
}

}  // namespace

std::string atlasJson(const AtlasSheet& sheet, const std::vector<AtlasAnimation>& animations,
                      const AtlasWriter& writer) {
  std::vector<std::string> names;
  for (const AtlasAnimation& animation : animations) names.push_back(animation.name);
  names = uniqueNames(names);

  Json frames = Json::object();
  Json byName = Json::object();
  Json tags = Json::array();
  int number = 0;
  for (size_t a = 0; a < animations.size(); ++a) {
    const AtlasAnimation& animation = animations[a];
    std::vector<int> holds = animation.holds;
    // Entries without a hold get 1, so durations has a value for each frame and the play order
    // below sees as many holds as entries.
    holds.resize(animation.frames.size(), 1);
    const std::vector<int> durations = entryDurations(holds, animation.framesPerCell);
    const int first = number;
    for (size_t i = 0; i < animation.frames.size(); ++i, ++number) {
      frames[std::to_string(number)] = frame(animation.frames[i], durations[i]);
    }
    // The animations map lists the frames as they play, the way back spelled out.
    const PlayOrder order{holds.data(), static_cast<int>(holds.size()), animation.framesPerCell, animation.pingPong};
    Json keys = Json::array();
    for (int step = 0; step < stepCount(order); ++step) {
      // Steps are counted within the animation, keys through the whole file. With first 4 and
      // three ping-pong entries the keys are 4, 5, 6, 5.
      keys.push_back(std::to_string(first + entryOfStep(order, step)));
    }
    byName[names[a]] = keys;
    const char* direction = playsBack(order) ? "pingpong" : "forward";
    // number has already moved past this animation's last frame, hence the minus 1.
    Json tag = {{"name", names[a]}, {"from", first}, {"to", number - 1}, {"direction", direction}};
    if (animation.once) tag["repeat"] = "1";
    tags.push_back(tag);
  }

  const Json atlas = {
      {"frames", frames},
      {"animations", byName},
      {"meta",
       {
           {"app", writer.app},
           {"version", writer.version},
           {"image", sheet.image},
           {"format", "RGBA8888"},
           {"size", size(sheet.width, sheet.height)},
           {"scale", "1"},
           {"frameTags", tags},
       }},
  };
  // With the default error handler dump would throw on bytes that are not UTF-8.
  return atlas.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  std::vector<std::string> unique;
  for (const std::string& name : names) {
    std::string candidate = name;
    // Candidates are checked against the names given out so far, suffixed ones included: "a", "a
    // (2)", "a" becomes "a", "a (2)", "a (3)".
    for (int n = 2; taken.count(candidate) != 0; ++n) candidate = name + " (" + std::to_string(n) + ")";
    taken.insert(candidate);
    unique.push_back(candidate);
  }
  return unique;
}

std::vector<int> entryDurations(const std::vector<int>& holds, int framesPerCell) {
  std::vector<int> durations;
  long long ticks = 0;
  long long start = 0;
  for (int hold : holds) {
    ticks += static_cast<long long>(hold) * framesPerCell;
    // Rounding the running end, not each length, keeps the error from adding up. Three entries of
    // one tick end at 17, 33 and 50 ms, so they last 17, 16 and 17.
    const long long end = ticksInUnits(ticks, kMillisecondsPerSecond);
    durations.push_back(static_cast<int>(end - start));
    start = end;
  }
  return durations;
}
