// The one-line text input. Characters arrive as UTF-8 (from the window's text
// events or a replay script) and are kept as cp932 bytes; the byte limit counts
// cp932 bytes and never splits a double-byte character.
#include <string>
#include <vector>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "kit/kit_state.h"

namespace {

// One slot of the inputs list. A slot that is not live is free for kitMakeTextInput to reuse.
struct TextInput {
  bool live = false;
  int maxBytes = 0;
  bool cancelAllowed = false;
  bool singleByteOnly = false;
  bool digitsOnly = false;
  int state = KitTextInputEditing;
  std::string text;
  size_t caret = 0;  // byte offset, always on a character boundary
};

// A handle is the index plus 1, which leaves 0 for "none". Deleting frees a slot without moving
// the others, so their handles stay valid.
std::vector<TextInput> inputs;
int activeInput = 0;     // handle, 0 = none
int caretBlinkTick = 0;  // counts draws, so the blink is the same in every run

// Null for 0, out-of-range and deleted handles. The pointer lasts only until the list grows or is
// cleared, so it must not be kept.
TextInput* inputByHandle(int handle) {
  if (handle < 1 || handle > static_cast<int>(inputs.size()) || !inputs[handle - 1].live) return nullptr;
  return &inputs[handle - 1];
}

// Byte offsets where the characters of a cp932 text begin, plus its end.
std::vector<size_t> characterStarts(const std::string& text) {
  // The scan has to start at the beginning: the second byte of a double-byte character can look
  // like a character of its own. One single-byte, one double-byte and one single-byte character
  // give 0, 1, 3, 4.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i += cp932CharLength(static_cast<unsigned char>(text[i]))) {
    starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

// The last boundary strictly before offset, or 0 at the start. With boundaries 0, 1, 3, 4, offset
// 3 gives 1.
size_t previousBoundary(const std::string& text, size_t offset) {
  size_t previous = 0;
  for (size_t start : characterStarts(text)) {
    if (start >= offset) break;
    previous = start;
  }
  return previous;
}

size_t nextBoundary(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  size_t next = offset + cp932CharLength(static_cast<unsigned char>(text[offset]));
  // Clamped in case the text ends in the first half of a double-byte character.
  return next > text.size() ? text.size() : next;
}

void insertCharacter(TextInput& input, const std::string& character) {
  // Without this check the loop below would never end: once the text is empty, erasing frees no
  // more room.
  if (character.size() > static_cast<size_t>(input.maxBytes)) return;
  // Too long: characters go from the end until the new one fits.
  while (input.text.size() + character.size() > static_cast<size_t>(input.maxBytes)) {
    // Whole characters go: with a limit of 4 and two double-byte characters, inserting one byte
    // removes the second, leaving 2 + 1 = 3 bytes.
    input.text.erase(previousBoundary(input.text, input.text.size()));
  }
  // The cut may have removed the text the caret stood in.
  if (input.caret > input.text.size()) input.caret = input.text.size();
  input.text.insert(input.caret, character);
  input.caret += character.size();
}

// Splits UTF-8 into its characters (a malformed byte counts as one).
std::vector<std::string> utf8Characters(const std::string& utf8) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The leading bits give the length: 0xE3 >> 4 is 14, so three bytes. A stray continuation byte
    // matches no pattern and counts as one.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text takes what is left.
    if (i + n > utf8.size()) n = utf8.size() - i;
    characters.push_back(utf8.substr(i, n));
    i += n;
  }
  return characters;
}

}  // namespace

bool textInputActive() { return inputByHandle(activeInput) != nullptr; }

void textInputTypeUtf8(const std::string& utf8) {
  TextInput* input = inputByHandle(activeInput);
  if (!input) return;
  for (const std::string& character : utf8Characters(utf8)) {
    // Control characters are dropped; editing arrives through textInputKey instead. The cast keeps
    // bytes from 0x80 up from comparing as negative.
    if (static_cast<unsigned char>(character[0]) < 0x20 || character == "\x7F") continue;
    std::string bytes;
    if (!utf8ToCp932(character, bytes) || bytes.empty()) continue;  // no cp932 form: refused
    // The test is on cp932 length, so half-width katakana pass as well as ASCII.
    if (input->singleByteOnly && bytes.size() != 1) continue;
    if (input->digitsOnly && !(bytes.size() == 1 && bytes[0] >= '0' && bytes[0] <= '9')) continue;
    insertCharacter(*input, bytes);
  }
}

void textInputKey(TextInputKey key) {
  TextInput* input = inputByHandle(activeInput);
  if (!input) return;
  switch (key) {
    case TextInputKey::Backspace:
      if (input->caret > 0) {
        size_t start = previousBoundary(input->text, input->caret);
        input->text.erase(start, input->caret - start);
        input->caret = start;
      }
      break;
    case TextInputKey::Delete:
      if (input->caret < input->text.size()) {
        input->text.erase(input->caret, nextBoundary(input->text, input->caret) - input->caret);
      }
      break;
    case TextInputKey::Left:
      input->caret = previousBoundary(input->text, input->caret);
      break;
    case TextInputKey::Right:
      input->caret = nextBoundary(input->text, input->caret);
      break;
    case TextInputKey::Enter:
      // The text stays readable through its handle after the end; only the keyboard is given up.
      input->state = KitTextInputEnded;
      activeInput = 0;
      break;
    case TextInputKey::Escape:
      // When cancelling is not allowed, Escape does nothing and the input stays active.
      if (input->cancelAllowed) {
        input->state = KitTextInputCancelled;
        activeInput = 0;
      }
      break;
  }
}

// Every handle given out before becomes invalid.
void textInputReleaseAll() {
  inputs.clear();
  activeInput = 0;
  caretBlinkTick = 0;
}

int kitMakeTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly) {
  if (maxBytes <= 0) return -1;
  TextInput input;
  input.live = true;
  input.maxBytes = maxBytes;
  input.cancelAllowed = cancelAllowed != 0;
  input.singleByteOnly = singleByteOnly != 0;
  input.digitsOnly = digitsOnly != 0;
  // Freed slots are used first, so a new input may get the handle of a deleted one.
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i].live) {
      inputs[i] = input;
      return static_cast<int>(i) + 1;
    }
  }
  inputs.push_back(input);
  return static_cast<int>(inputs.size());
}

int kitActivateTextInput(int handle) {
  TextInput* input = inputByHandle(handle);
  if (!input) return -1;
  // Text and caret are kept, so an ended input resumes where it was. An input that was active
  // before loses the keyboard but keeps its state.
  input->state = KitTextInputEditing;
  activeInput = handle;
  // Restarting the count makes the caret visible on the next draw.
  caretBlinkTick = 0;
  return 0;
}

int kitTextInputState(int handle) {
  TextInput* input = inputByHandle(handle);
  return input ? input->state : -1;
}

int kitDrawTextInput(int x, int y, int handle) {
  TextInput* input = inputByHandle(handle);
  if (!input) return -1;
  const KitColor white = kitColor(255, 255, 255);
  kitDrawText(x, y, input->text.c_str(), white);
  // Updated on every draw, even while the caret is blinked off or the input is not active.
  kitState().textInputX = x + kitTextWidth(input->text.c_str(), static_cast<int>(input->caret));
  kitState().textInputY = y;
  // The caret shows for 30 draws and hides for 30, only while this input has the keyboard.
  if (activeInput == handle && (caretBlinkTick++ % 60) < 30) {
    int caretX = x + kitTextWidth(input->text.c_str(), static_cast<int>(input->caret));
    kitDrawLine(caretX, y, caretX, y + 16, white, 1);
  }
  return 0;
}

int kitTextInputText(int handle, char* buffer, int bufferSize) {
  TextInput* input = inputByHandle(handle);
  if (!input || !buffer || bufferSize <= 0) return -1;
  size_t n = input->text.size();
  // Leaves room for the terminator without halving a character: two double-byte characters in a
  // buffer of 4 give the boundary 2, so one character is copied.
  if (n >= static_cast<size_t>(bufferSize)) n = previousBoundary(input->text, static_cast<size_t>(bufferSize));
  input->text.copy(buffer, n);
  // string::copy writes no terminator of its own.
  buffer[n] = '\0';
  return 0;
}

int kitDeleteTextInput(int handle) {
  TextInput* input = inputByHandle(handle);
  if (!input) return -1;
  *input = TextInput{};
  // Otherwise a new input reusing this slot would have the keyboard without being activated.
  if (activeInput == handle) activeInput = 0;
  return 0;
}
