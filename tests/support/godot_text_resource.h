// A reader of Godot's text resource format (.tres), written to the engine's
// grammar: sections "[tag key=value ...]", each followed by "key = value"
// lines; values are numbers, "strings" and &"string names" with the engine's
// escapes, true/false/null, [arrays], {dictionaries} and constructors such as
// Rect2( 1, 2, 3, 4 ) or SubResource("id"). It reads both format 2 (Godot 3)
// and format 3 (Godot 4), and says where it stopped when the text is not of
// the grammar. SpriteFrames are then read from the sections as the engine
// reads them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct GodotValue {
  enum Kind { Null, Number, Bool, String, StringName, Array, Dictionary, Constructor };
  Kind kind = Null;
  double number = 0;
  bool truth = false;
  std::string text;                // String, StringName, Constructor's name
  std::vector<GodotValue> items;   // Array's elements, Constructor's arguments
  std::vector<std::pair<GodotValue, GodotValue>> entries;  // Dictionary
  const GodotValue* find(const std::string& key) const;    // a Dictionary's value of a String key
};

struct GodotSection {
  std::string tag;
  std::map<std::string, GodotValue> fields;                 // inside the brackets
  std::vector<std::pair<std::string, GodotValue>> values;   // the lines below
};

// False with problem set ("line 3: expected ']'") when text is not of the grammar.
bool parseGodotResource(const std::string& text, std::vector<GodotSection>& sections, std::string& problem);

struct GodotRegion {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const GodotRegion&) const = default;
};

struct GodotReadFrame {
  GodotRegion region;
  double duration = 1;  // format 3's; 1 in format 2
};

struct GodotReadAnimation {
  std::string name;
  double speed = 0;
  bool loop = false;
  std::vector<GodotReadFrame> frames;
};

struct GodotReadFrames {
  int format = 0;
  int loadSteps = 0;
  std::string texturePath;
  std::string textureType;
  int atlasTextures = 0;  // sub-resources
  std::vector<GodotReadAnimation> animations;  // in the file's order
};

// SpriteFrames as the engine's loader takes them: every reference must name a
// resource defined above it, every id once. False with problem set otherwise.
bool readGodotSpriteFrames(const std::string& text, GodotReadFrames& frames, std::string& problem);
