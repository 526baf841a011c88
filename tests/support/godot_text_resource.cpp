/*
 * Turns the text of a Godot resource into sections of typed values, then checks and converts those
 * sections into sprite animations. Parser is a recursive descent parser with one shared position:
 * each method consumes what it recognises and returns false at the first mismatch, which unwinds
 * the whole parse. readGodotSpriteFrames runs it first, then walks the sections once in file
 * order, collecting texture ids and atlas regions, so that a reference resolves only to something
 * defined earlier. The animations are read last, when the regions are complete. Both entry points
 * report failure through a bool and a problem text.
 */
#include "support/godot_text_resource.h"

#include <cstdlib>
#include <set>

namespace {

class Parser {
 public:
  // Keeps a reference, so the text must outlive the parser.
  explicit Parser(const std::string& text) : text_(text) {}

  // A section is appended only once it is complete; on failure the sections before it stay in out.
  bool sections(std::vector<GodotSection>& out) {
    skipBlank();
    while (pos_ < text_.size()) {
      GodotSection section;
      if (!expect('[') || !identifier(section.tag)) return false;
      // Fields need only blanks between them, and these may include line breaks. At the end of the
      // text peek() gives '\0', so an unclosed bracket fails in identifier() and does not loop on.
      for (;;) {
        skipBlank();
        if (peek() == ']') break;
        std::string key;
        GodotValue value;
        if (!identifier(key) || !expect('=') || !parseValue(value)) return false;
        // A field given twice keeps its last value, while the lines below the brackets keep their
        // order and any repeats.
        section.fields[key] = value;
      }
      ++pos_;
      for (;;) {
        skipBlank();
        // An array's '[' is consumed by parseValue, so one met here, where a key could stand,
        // opens the next section.
        if (pos_ >= text_.size() || peek() == '[') break;
        std::string key;
        GodotValue value;
        if (!identifier(key) || !expect('=') || !parseValue(value)) return false;
        section.values.emplace_back(key, value);
      }
      out.push_back(section);
    }
    return true;
  }

  // The line is worked out from where the position stopped, so this is meaningful only right after
  // a failed parse.
  std::string problem() const { return "line " + std::to_string(line()) + ": " + problem_; }

 private:
  const std::string& text_;
  size_t pos_ = 0;
  std::string problem_;

  int line() const {
    int lines = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) lines += text_[i] == '\n';
    return lines;
  }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool fail(const std::string& what) {
    // The first message wins: it is the one nearest to the cause.
    if (problem_.empty()) problem_ = what;
    return false;
  }
  // Blanks and ';' comments, as the engine's tokenizer skips them.
  void skipBlank() {
    while (pos_ < text_.size()) {
      // Unsigned, because where char is signed the bytes of UTF-8 text above 127 would be negative
      // and pass for blanks in the <= 32 test.
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == ';') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c <= 32) {
        ++pos_;
      } else {
        return;
      }
    }
  }
  bool expect(char c) {
    skipBlank();
    if (peek() != c) return fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }
  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  bool identifier(std::string& name) {
    skipBlank();
    if (!isLetter(peek())) return fail("expected a name");
    name.clear();
    while (isLetter(peek()) || (peek() >= '0' && peek() <= '9')) name += text_[pos_++];
    return true;
  }
  // The shifts bind tighter than & and |. For code 0xE9 the two-byte branch gives 0xC0 | 3 = 0xC3,
  // then 0x80 | 0x29 = 0xA9.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // A quoted string from after its opening quote: \b \t \n \f \r, \uXXXX and
  // \UXXXXXX; any other escaped character stands for itself.
  bool quoted(std::string& out) {
    for (;;) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char next = text_[pos_++];
      switch (next) {
        case 'b': out += '\b'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'f': out += '\f'; break;
        case 'r': out += '\r'; break;
        case 'u':
        case 'U': {
          const size_t digits = next == 'u' ? 4 : 6;
          // Checked first because substr would quietly return fewer digits near the end of the
          // text.
          if (pos_ + digits > text_.size()) return fail("unterminated string");
          char* end = nullptr;
          const std::string hex = text_.substr(pos_, digits);
          const unsigned code = static_cast<unsigned>(std::strtoul(hex.c_str(), &end, 16));
          // strtoul stops at the first character that is no hex digit: for 00G1 end is left after
          // two characters, not four, and the string is refused.
          if (end != hex.c_str() + digits) return fail("malformed hex constant in string");
          appendUtf8(out, code);
          pos_ += digits;
          break;
        }
        default: out += next;
      }
    }
  }
  // Gathers the characters a number may have, then lets strtod judge them. A sign inside is taken
  // only after e or E, so 1e-3 is read whole; 1.2.3 is gathered too, but strtod stops at the
  // second point and it is refused.
  bool number(GodotValue& value) {
    const size_t start = pos_;
    if (peek() == '-') ++pos_;
    while ((peek() >= '0' && peek() <= '9') || peek() == '.' || peek() == 'e' || peek() == 'E' ||
           ((peek() == '-' || peek() == '+') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))) {
      ++pos_;
    }
    const std::string digits = text_.substr(start, pos_ - start);
    char* end = nullptr;
    value.kind = GodotValue::Number;
    value.number = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size()) return fail("malformed number " + digits);
    return true;
  }
  // Reads array elements or constructor arguments, after the opening character has been consumed.
  // An empty list is valid.
  bool list(char close, std::vector<GodotValue>& items) {
    skipBlank();
    if (peek() == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      GodotValue item;
      if (!parseValue(item)) return false;
      items.push_back(item);
      skipBlank();
      if (peek() == close) {
        ++pos_;
        return true;
      }
      if (!expect(',')) return false;
    }
  }
  bool dictionary(GodotValue& value) {
    value.kind = GodotValue::Dictionary;
    skipBlank();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      GodotValue key, item;
      if (!parseValue(key) || !expect(':') || !parseValue(item)) return false;
      // Entries keep the file's order and a key may be a value of any kind; a repeated key is
      // stored again, and find() returns the first.
      value.entries.emplace_back(key, item);
      skipBlank();
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      if (!expect(',')) return false;
    }
  }
  // Chooses the kind by the first character and calls itself through list() and dictionary() for
  // nested values. The value passed in must be new, since quoted() and the lists append to it.
  bool parseValue(GodotValue& value) {
    skipBlank();
    const char c = peek();
    if (c == '"' || c == '&') {
      if (c == '&') {
        ++pos_;
        if (peek() != '"') return fail("expected '\"' after '&'");
      }
      // Steps over the opening quote, where quoted() expects to begin.
      ++pos_;
      value.kind = c == '&' ? GodotValue::StringName : GodotValue::String;
      return quoted(value.text);
    }
    if (c == '[') {
      ++pos_;
      value.kind = GodotValue::Array;
      return list(']', value.items);
    }
    if (c == '{') {
      ++pos_;
      return dictionary(value);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(value);
    std::string name;
    if (!identifier(name)) return false;
    if (name == "true" || name == "false") {
      value.kind = GodotValue::Bool;
      value.truth = name == "true";
      return true;
    }
    // Nothing to set: a new GodotValue already has the kind Null.
    if (name == "null") return true;
    value.kind = GodotValue::Constructor;
    value.text = name;
    // Any other word must be a constructor, so a bare name fails here for want of its '('.
    return expect('(') && list(')', value.items);
  }
};

bool fail(std::string& problem, const std::string& what) {
  problem = what;
  return false;
}

// The id a reference or a section names: a number in format 2, a string in 3.
std::string idOf(const GodotValue& value) {
  // The cast drops the fraction digits: to_string of the double 1 would give 1.000000, not 1.
  return value.kind == GodotValue::Number ? std::to_string(static_cast<long long>(value.number)) : value.text;
}

bool regionOf(const GodotValue& value, GodotRegion& region) {
  if (value.kind != GodotValue::Constructor || value.text != "Rect2" || value.items.size() != 4) return false;
  region = {value.items[0].number, value.items[1].number, value.items[2].number, value.items[3].number};
  return true;
}

}  // namespace

const GodotValue* GodotValue::find(const std::string& key) const {
  for (const auto& [k, v] : entries) {
    // Only plain String keys match; a key written as &"name" is passed over.
    if (k.kind == String && k.text == key) return &v;
  }
  return nullptr;
}

bool parseGodotResource(const std::string& text, std::vector<GodotSection>& sections, std::string& problem) {
  Parser parser(text);
  if (parser.sections(sections)) return true;
  problem = parser.problem();
  return false;
}

// Pass a new GodotReadFrames: atlasTextures is counted up and animations are appended. After a
// failure it holds whatever was read so far.
bool readGodotSpriteFrames(const std::string& text, GodotReadFrames& frames, std::string& problem) {
  std::vector<GodotSection> sections;
  if (!parseGodotResource(text, sections, problem)) return false;
  if (sections.empty() || sections[0].tag != "gd_resource") return fail(problem, "no [gd_resource] header");
  const GodotSection& header = sections[0];
  if (!header.fields.count("type") || header.fields.at("type").text != "SpriteFrames") {
    return fail(problem, "the resource is not SpriteFrames");
  }
  frames.format = static_cast<int>(header.fields.count("format") ? header.fields.at("format").number : 0);
  frames.loadSteps = static_cast<int>(header.fields.count("load_steps") ? header.fields.at("load_steps").number : 0);
  std::set<std::string> textures;
  std::map<std::string, GodotRegion> regions;
  const GodotSection* resource = nullptr;
  for (size_t i = 1; i < sections.size(); ++i) {
    const GodotSection& section = sections[i];
    // [resource] must come last. The pointer to it stays valid because sections does not change
    // after parsing.
    if (resource) return fail(problem, "a section after [resource]");
    if (section.tag == "ext_resource") {
      // With several ext_resources, the path and type of the last one remain.
      frames.texturePath = section.fields.count("path") ? section.fields.at("path").text : "";
      frames.textureType = section.fields.count("type") ? section.fields.at("type").text : "";
      // insert() reports false in second when the id is already known. Texture ids and
      // sub_resource ids are kept apart, so both may use 1.
      if (!section.fields.count("id") || !textures.insert(idOf(section.fields.at("id"))).second) {
        return fail(problem, "an ext_resource without an id of its own");
      }
    } else if (section.tag == "sub_resource") {
      if (!section.fields.count("type") || section.fields.at("type").text != "AtlasTexture") {
        return fail(problem, "a sub_resource that is not an AtlasTexture");
      }
      const std::string id = section.fields.count("id") ? idOf(section.fields.at("id")) : "";
      GodotRegion region;
      bool atlas = false, haveRegion = false;
      for (const auto& [key, value] : section.values) {
        if (key == "atlas") {
          // The texture must already be in the set, so an ext_resource placed after this section
          // does not count.
          atlas = value.kind == GodotValue::Constructor && value.text == "ExtResource" && value.items.size() == 1 &&
                  textures.count(idOf(value.items[0])) != 0;
        } else if (key == "region") {
          haveRegion = regionOf(value, region);
        }
      }
      if (!atlas || !haveRegion) return fail(problem, "AtlasTexture " + id + " lacks its atlas or region");
      if (id.empty() || !regions.emplace(id, region).second) return fail(problem, "sub_resource id used twice: " + id);
      ++frames.atlasTextures;
    } else if (section.tag == "resource") {
      resource = &section;
    } else {
      return fail(problem, "an unknown section [" + section.tag + "]");
    }
  }
  if (!resource) return fail(problem, "no [resource]");
  const GodotValue* animations = nullptr;
  for (const auto& [key, value] : resource->values) {
    // Goes through all the lines, so the last animations line is the one used.
    if (key == "animations") animations = &value;
  }
  if (!animations || animations->kind != GodotValue::Array) return fail(problem, "no animations array");
  for (const GodotValue& entry : animations->items) {
    const GodotValue* name = entry.find("name");
    const GodotValue* speed = entry.find("speed");
    const GodotValue* loop = entry.find("loop");
    const GodotValue* list = entry.find("frames");
    if (!name || !speed || !loop || !list || list->kind != GodotValue::Array) {
      return fail(problem, "an animation without name, speed, loop or frames");
    }
    // Only text is taken from the name, so "walk" and &"walk" give the same animation name.
    GodotReadAnimation animation{name->text, speed->number, loop->truth, {}};
    for (const GodotValue& item : list->items) {
      GodotReadFrame frame;
      const GodotValue* texture = &item;
      // A frame is either a dictionary with texture and duration, or the bare SubResource
      // reference, which leaves the duration at 1.
      if (item.kind == GodotValue::Dictionary) {
        texture = item.find("texture");
        const GodotValue* duration = item.find("duration");
        if (!texture || !duration) return fail(problem, "a frame without texture or duration");
        frame.duration = duration->number;
      }
      if (texture->kind != GodotValue::Constructor || texture->text != "SubResource" || texture->items.size() != 1 ||
          !regions.count(idOf(texture->items[0]))) {
        return fail(problem, "a frame that names no AtlasTexture above it");
      }
      frame.region = regions.at(idOf(texture->items[0]));
      animation.frames.push_back(frame);
    }
    frames.animations.push_back(animation);
  }
  return true;
}
