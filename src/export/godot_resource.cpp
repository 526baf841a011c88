#include "export/godot_resource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <tuple>

#include "export/atlas_json.h"

namespace {

// Godot 3 writes real numbers with printf's %g (six significant digits), Godot
// 4 with the fewest digits that read back as the same double; both add ".0"
// to a whole number so that it reads back as a real. (The program runs in the
// C locale: the point is a point.)
constexpr int kGodot3Digits = 6;
constexpr int kDoubleDigits = 17;  // enough for any double to read back exactly

std::string realText(double value, GodotVersion version) {
  char text[64];
  if (version == GodotVersion::Three) {
    std::snprintf(text, sizeof text, "%.*g", kGodot3Digits, value);
  } else {
    // From the digits before the point, so that %g never turns to an exponent.
    int whole = 1;
    for (double magnitude = value < 0 ? -value : value; magnitude >= 10; magnitude /= 10) ++whole;
    for (int digits = whole; digits <= kDoubleDigits; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      if (std::strtod(text, nullptr) == value) break;
    }
  }
  std::string result = text;
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

// A string as the engine writes a String: backslashes and quotes escaped.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') result += '\\';
    result += c;
  }
  return result + "\"";
}

// A StringName as Godot 4 writes one: &"..." with the engine's C escapes.
std::string stringName(const std::string& text) {
  std::string result = "&\"";
  for (char c : text) {
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '\a': result += "\\a"; break;
      case '\b': result += "\\b"; break;
      case '\f': result += "\\f"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      case '\v': result += "\\v"; break;
      case '\'': result += "\\'"; break;
      case '?': result += "\\?"; break;
      case '"': result += "\\\""; break;
      default: result += c;
    }
  }
  return result + "\"";
}

// The spelling of each version: references and constructors take inner
// spaces in Godot 3, arrays too.
struct Spelling {
  const char* format;
  const char* textureType;
  const char* open;   // after "ExtResource", "Rect2", ...
  const char* close;
  const char* arrayOpen;
  const char* arrayClose;
};

const Spelling kGodot3 = {"2", "Texture", "( ", " )", "[ ", " ]"};
const Spelling kGodot4 = {"3", "Texture2D", "(", ")", "[", "]"};

using CellKey = std::tuple<int, int, int, int>;

CellKey keyOf(const GodotFrame& frame) { return {frame.rect.x, frame.rect.y, frame.rect.width, frame.rect.height}; }

std::string idText(int number, GodotVersion version, const char* type) {
  return version == GodotVersion::Three ? std::to_string(number) : "\"" + std::string(type) + std::to_string(number) + "\"";
}

std::string subResource(int number, GodotVersion version, const Spelling& spelling) {
  return std::string("SubResource") + spelling.open + idText(number, version, "AtlasTexture_") + spelling.close;
}

std::string framesText(const GodotAnimation& animation, const std::map<CellKey, int>& cellIds, GodotVersion version,
                       const Spelling& spelling) {
  std::string text = spelling.arrayOpen;
  bool first = true;
  for (const GodotFrame& frame : animation.frames) {
    const std::string texture = subResource(cellIds.at(keyOf(frame)), version, spelling);
    if (version == GodotVersion::Three) {
      for (int i = 0; i < frame.duration; ++i, first = false) text += (first ? "" : ", ") + texture;
    } else {
      text += std::string(first ? "" : ", ") + "{\n\"duration\": " + realText(frame.duration, version) +
              ",\n\"texture\": " + texture + "\n}";
      first = false;
    }
  }
  return text + spelling.arrayClose;
}

}  // namespace

std::string godotSpriteFramesText(const GodotSpriteFrames& frames, GodotVersion version) {
  const Spelling& spelling = version == GodotVersion::Three ? kGodot3 : kGodot4;
  std::vector<std::string> names;
  for (const GodotAnimation& animation : frames.animations) names.push_back(animation.name);
  names = uniqueNames(names);
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });

  // The cells numbered as the saver meets them, animation after animation.
  std::map<CellKey, int> cellIds;
  std::string cells;
  for (size_t a : order) {
    for (const GodotFrame& frame : frames.animations[a].frames) {
      if (!cellIds.emplace(keyOf(frame), static_cast<int>(cellIds.size()) + 1).second) continue;
      cells += "[sub_resource type=\"AtlasTexture\" id=" + idText(static_cast<int>(cellIds.size()), version,
                                                                   "AtlasTexture_") +
               "]\natlas = ExtResource" + spelling.open + idText(1, version, "") + spelling.close +
               "\nregion = Rect2" + spelling.open + std::to_string(frame.rect.x) + ", " + std::to_string(frame.rect.y) +
               ", " + std::to_string(frame.rect.width) + ", " + std::to_string(frame.rect.height) + spelling.close + "\n\n";
    }
  }

  const std::string texture = quoted(frames.texture);
  std::string text = "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(cellIds.size() + 2) +
                     " format=" + spelling.format + "]\n\n";
  text += version == GodotVersion::Three
              ? "[ext_resource path=" + texture + " type=\"" + spelling.textureType + "\" id=1]\n\n"
              : "[ext_resource type=\"" + std::string(spelling.textureType) + "\" path=" + texture + " id=\"1\"]\n\n";
  text += cells + "[resource]\nanimations = " + spelling.arrayOpen;
  bool first = true;
  for (size_t a : order) {
    const GodotAnimation& animation = frames.animations[a];
    const std::string name = version == GodotVersion::Three ? quoted(names[a]) : stringName(names[a]);
    text += std::string(first ? "" : ", ") + "{\n\"frames\": " + framesText(animation, cellIds, version, spelling) +
            ",\n\"loop\": " + (animation.loop ? "true" : "false") + ",\n\"name\": " + name +
            ",\n\"speed\": " + realText(animation.speed, version) + "\n}";
    first = false;
  }
  return text + spelling.arrayClose + "\n";
}

bool isGodotAnimationName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c == '/' || c == ',' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}
