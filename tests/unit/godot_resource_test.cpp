// The SpriteFrames text, whole, for each case in both formats: the texts are
// written out as Godot 3.2 and Godot 4 save such a resource (tag order, ids,
// spacing, escapes, real numbers), so that the engine loads them and its
// editor would save them back unchanged but for its own ids.
#include "export/godot_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One set of sprite frames and the two complete texts it has to produce. The texts are compared
// character for character, so a change in spacing, in tag order or in the final newline fails the
// case just as a wrong number does.
struct Case {
  const char* what;
  // Holds the sheet's path, then for each animation its name, its speed, whether it loops and its
  // cells in playing order. The animations need not be sorted here: the second case lists "歩く"
  // first and expects it last.
  GodotSpriteFrames frames;
  // This format has no duration for a frame, so a cell held for 3 is expected as three references
  // in a row to the same sub-resource. Speeds carry six significant digits: 60 / 7 becomes
  // 8.57143.
  std::string godot3;
  // Here a hold is a number beside the texture, so a cell held for 3 is listed once with a
  // duration of 3.0. Speeds keep their full precision, 8.571428571428571 for 60 / 7, and a
  // question mark in an animation's name gains a backslash that the other format does not give it.
  std::string godot4;
};

// The duration defaults to 1, a frame shown for a single step, so only the held frames of a case
// have to spell it out.
GodotFrame cell(int x, int y, int w, int h, int duration = 1) { return GodotFrame{Rect{x, y, w, h}, duration}; }

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for the loop that walks it.
const std::vector<Case>& cases() {
  // Ids follow the first use of a cell in the sorted animations: in the second case "setup 2"
  // comes first, so the cell at x 50 takes id 1. load_steps is the number of distinct cells plus
  // two, for the sheet and the resource itself: 2 cells give 4. The raw strings need their tres
  // delimiter because the name ending in (2) puts a bracket right before a quote, which would
  // close a plain raw string. Backslashes in them are literal, so they show the escapes exactly as
  // written to the file.
  static const std::vector<Case> table = {
      {"one setup at the starting speed",
       {"walk.png", {{"walk", 2.0, true, {cell(0, 0, 33, 7), cell(33, 0, 33, 7), cell(33, 0, 33, 7)}}}},
       R"tres([gd_resource type="SpriteFrames" load_steps=4 format=2]

[ext_resource path="walk.png" type="Texture" id=1]

[sub_resource type="AtlasTexture" id=1]
atlas = ExtResource( 1 )
region = Rect2( 0, 0, 33, 7 )

[sub_resource type="AtlasTexture" id=2]
atlas = ExtResource( 1 )
region = Rect2( 33, 0, 33, 7 )

[resource]
animations = [ {
"frames": [ SubResource( 1 ), SubResource( 2 ), SubResource( 2 ) ],
"loop": true,
"name": "walk",
"speed": 2.0
} ]
)tres",
       R"tres([gd_resource type="SpriteFrames" load_steps=4 format=3]

[ext_resource type="Texture2D" path="walk.png" id="1"]

[sub_resource type="AtlasTexture" id="AtlasTexture_1"]
atlas = ExtResource("1")
region = Rect2(0, 0, 33, 7)

[sub_resource type="AtlasTexture" id="AtlasTexture_2"]
atlas = ExtResource("1")
region = Rect2(33, 0, 33, 7)

[resource]
animations = [{
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}, {
"duration": 1.0,
"texture": SubResource("AtlasTexture_2")
}, {
"duration": 1.0,
"texture": SubResource("AtlasTexture_2")
}],
"loop": true,
"name": &"walk",
"speed": 2.0
}]
)tres"},
      // Every saved setup: sorted by name as the engine saves them, cells
      // shared between animations written once, a setup played once.
      {"all setups, sorted, sharing cells",
       {"../sheets/walk.png",
        {{"歩く", 60.0 / 7, false, {cell(0, 0, 50, 10), cell(50, 0, 50, 10)}},
         {"setup 2", 60.0, true, {cell(50, 0, 50, 10)}}}},
       R"tres([gd_resource type="SpriteFrames" load_steps=4 format=2]

[ext_resource path="../sheets/walk.png" type="Texture" id=1]

[sub_resource type="AtlasTexture" id=1]
atlas = ExtResource( 1 )
region = Rect2( 50, 0, 50, 10 )

[sub_resource type="AtlasTexture" id=2]
atlas = ExtResource( 1 )
region = Rect2( 0, 0, 50, 10 )

[resource]
animations = [ {
"frames": [ SubResource( 1 ) ],
"loop": true,
"name": "setup 2",
"speed": 60.0
}, {
"frames": [ SubResource( 2 ), SubResource( 1 ) ],
"loop": false,
"name": "歩く",
"speed": 8.57143
} ]
)tres",
       R"tres([gd_resource type="SpriteFrames" load_steps=4 format=3]

[ext_resource type="Texture2D" path="../sheets/walk.png" id="1"]

[sub_resource type="AtlasTexture" id="AtlasTexture_1"]
atlas = ExtResource("1")
region = Rect2(50, 0, 50, 10)

[sub_resource type="AtlasTexture" id="AtlasTexture_2"]
atlas = ExtResource("1")
region = Rect2(0, 0, 50, 10)

[resource]
animations = [{
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}],
"loop": true,
"name": &"setup 2",
"speed": 60.0
}, {
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_2")
}, {
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}],
"loop": false,
"name": &"歩く",
"speed": 8.571428571428571
}]
)tres"},
      // A cut with a margin of 1,2 and gaps of 3,4: each region is exactly
      // its cell; a speed of 60 / 8 frames is exact in either format.
      {"margin and gaps, holds of x2 and x3",
       {"walk-transparent.png",
        {{"walk", 7.5, true, {cell(1, 2, 16, 16), cell(20, 2, 16, 16, 2), cell(1, 22, 16, 16, 3)}}}},
       R"tres([gd_resource type="SpriteFrames" load_steps=5 format=2]

[ext_resource path="walk-transparent.png" type="Texture" id=1]

[sub_resource type="AtlasTexture" id=1]
atlas = ExtResource( 1 )
region = Rect2( 1, 2, 16, 16 )

[sub_resource type="AtlasTexture" id=2]
atlas = ExtResource( 1 )
region = Rect2( 20, 2, 16, 16 )

[sub_resource type="AtlasTexture" id=3]
atlas = ExtResource( 1 )
region = Rect2( 1, 22, 16, 16 )

[resource]
animations = [ {
"frames": [ SubResource( 1 ), SubResource( 2 ), SubResource( 2 ), SubResource( 3 ), SubResource( 3 ), SubResource( 3 ) ],
"loop": true,
"name": "walk",
"speed": 7.5
} ]
)tres",
       R"tres([gd_resource type="SpriteFrames" load_steps=5 format=3]

[ext_resource type="Texture2D" path="walk-transparent.png" id="1"]

[sub_resource type="AtlasTexture" id="AtlasTexture_1"]
atlas = ExtResource("1")
region = Rect2(1, 2, 16, 16)

[sub_resource type="AtlasTexture" id="AtlasTexture_2"]
atlas = ExtResource("1")
region = Rect2(20, 2, 16, 16)

[sub_resource type="AtlasTexture" id="AtlasTexture_3"]
atlas = ExtResource("1")
region = Rect2(1, 22, 16, 16)

[resource]
animations = [{
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}, {
"duration": 2.0,
"texture": SubResource("AtlasTexture_2")
}, {
"duration": 3.0,
"texture": SubResource("AtlasTexture_3")
}],
"loop": true,
"name": &"walk",
"speed": 7.5
}]
)tres"},
      // Names with quotes, backslashes and a question mark, one of them used
      // twice; a sheet path with a quote.
      {"names and a path that need escaping",
       {"say \"hi\".png",
        {{"a \"b\" c\\d?", 3.0, true, {cell(0, 0, 2, 2)}}, {"a \"b\" c\\d?", 20.0, true, {cell(0, 0, 2, 2)}}}},
       R"tres([gd_resource type="SpriteFrames" load_steps=3 format=2]

[ext_resource path="say \"hi\".png" type="Texture" id=1]

[sub_resource type="AtlasTexture" id=1]
atlas = ExtResource( 1 )
region = Rect2( 0, 0, 2, 2 )

[resource]
animations = [ {
"frames": [ SubResource( 1 ) ],
"loop": true,
"name": "a \"b\" c\\d?",
"speed": 3.0
}, {
"frames": [ SubResource( 1 ) ],
"loop": true,
"name": "a \"b\" c\\d? (2)",
"speed": 20.0
} ]
)tres",
       R"tres([gd_resource type="SpriteFrames" load_steps=3 format=3]

[ext_resource type="Texture2D" path="say \"hi\".png" id="1"]

[sub_resource type="AtlasTexture" id="AtlasTexture_1"]
atlas = ExtResource("1")
region = Rect2(0, 0, 2, 2)

[resource]
animations = [{
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}],
"loop": true,
"name": &"a \"b\" c\\d\?",
"speed": 3.0
}, {
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}],
"loop": true,
"name": &"a \"b\" c\\d\? (2)",
"speed": 20.0
}]
)tres"},
  };
  return table;
}

TEST(GodotResource, WholeTextsInBothFormats) {
  for (const Case& c : cases()) {
    // Both comparisons below print only the texts, so the trace tells which case a failure belongs
    // to.
    SCOPED_TRACE(c.what);
    // Expectations rather than assertions: a mismatch in one format still lets the other, and the
    // later cases, be checked.
    EXPECT_EQ(godotSpriteFramesText(c.frames, GodotVersion::Three), c.godot3);
    EXPECT_EQ(godotSpriteFramesText(c.frames, GodotVersion::Four), c.godot4);
  }
}

// Ping-pong reaches the writer spelled out: the order's ends once each.
TEST(GodotResource, APingPongOrderIsWrittenFrameByFrame) {
  // There and back over three cells, at x 0, 4, 8 and 4 again: the last entry equals the second,
  // and the far end is held for 2.
  const GodotSpriteFrames frames{
      "s.png", {{"bounce", 10.0, true, {cell(0, 0, 4, 4), cell(4, 0, 4, 4), cell(8, 0, 4, 4, 2), cell(4, 0, 4, 4)}}}};
  const std::string three = godotSpriteFramesText(frames, GodotVersion::Three);
  // The three distinct cells take ids 1, 2 and 3. The hold doubles the 3 and the way back reuses
  // 2, which gives 1, 2, 3, 3, 2.
  EXPECT_NE(three.find("\"frames\": [ SubResource( 1 ), SubResource( 2 ), SubResource( 3 ), SubResource( 3 ), "
                       "SubResource( 2 ) ],"),
            std::string::npos)
      << three;
  // Three cells plus two make 5; a second sub-resource for the returning cell would make it 6. The
  // space after the digit keeps a longer number such as 50 from matching.
  EXPECT_NE(three.find("load_steps=5 "), std::string::npos) << three;
}

TEST(GodotResource, AnimationNamesTheEditorTakes) {
  // Refused are the empty name, the slash, the comma and control characters, with 0x7f among them.
  // Quotes and backslashes pass, since the writer escapes them, as do spaces at either end. The
  // Japanese name guards the bytes above 0x7f, which must not be taken for control characters
  // where char is signed.
  const std::pair<std::string, bool> names[] = {
      {"walk", true},       {"歩く 2", true},    {"a \"b\" c\\d?", true}, {"", false},
      {"left/right", false}, {"a,b", false},     {"tab\there", false},    {"bell\a", false},
      {"del\x7f", false},    {" spaced ", true},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(isGodotAnimationName(name), valid) << name;
}

}  // namespace
