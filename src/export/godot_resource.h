// Godot's SpriteFrames as a text resource (.tres), written as the engine's own
// saver writes one: the sheet as an external texture, one AtlasTexture
// sub-resource per distinct cell, and the animations, each a list of those
// cells with its speed and loop. Godot 4 (format 3) gives every frame a
// relative duration; Godot 3 (format 2) has none, so a frame that lasts N is
// written N times there.
#pragma once

#include <string>
#include <vector>

#include "model/rect.h"

enum class GodotVersion { Three, Four };

struct GodotFrame {
  Rect rect;  // the cell's rectangle on the sheet
  int duration = 1;  // in the animation's frames: a hold of xN lasts N
};

struct GodotAnimation {
  std::string name;  // UTF-8, a valid Godot animation name; made unique by the writer
  double speed = 0;  // frames a second
  bool loop = true;
  std::vector<GodotFrame> frames;  // at least one
};

struct GodotSpriteFrames {
  std::string texture;  // the sheet's path from the resource's folder, forward slashes
  std::vector<GodotAnimation> animations;
};

// The whole resource text, UTF-8 with LF line ends. Names used twice get
// " (2)", " (3)", ...; the animations come sorted by name, as the engine
// saves them.
std::string godotSpriteFramesText(const GodotSpriteFrames& frames, GodotVersion version);

// Whether the engine's editor takes name as it stands: not empty, and no
// '/', ',' (its list of names is comma-separated) or control character.
bool isGodotAnimationName(const std::string& name);
