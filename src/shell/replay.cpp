// The replay driver: the whole program on the headless backend, its input read
// from a script, state dumps on standard output.
#include "shell/replay.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/whole_number.h"
#include "shell/main_loop.h"
#include "shell/state_dump.h"

namespace {

// Used for a script that cannot be opened as well as for a line that fails.
constexpr int kScriptError = 2;

// Built at the first call and kept. Names have to match exactly, in lower case; digits are the
// main row's keys, and the kp names are the number pad's.
const std::map<std::string, int>& keyNames() {
  static const std::map<std::string, int> names = {
      {"escape", KitKeyEscape}, {"enter", KitKeyEnter}, {"backspace", KitKeyBackspace}, {"delete", KitKeyDelete},
      {"left", KitKeyLeft},     {"right", KitKeyRight}, {"up", KitKeyUp},               {"down", KitKeyDown},
      {"1", KitKey1},           {"2", KitKey2},         {"3", KitKey3},                 {"4", KitKey4},
      {"5", KitKey5},           {"6", KitKey6},         {"7", KitKey7},                 {"8", KitKey8},
      {"9", KitKey9},           {"0", KitKey0},         {"kp7", KitKeyPad7},            {"kp8", KitKeyPad8},
      {"kp9", KitKeyPad9},      {"kp4", KitKeyPad4},    {"kp5", KitKeyPad5},            {"kp6", KitKeyPad6},
      {"kp1", KitKeyPad1},      {"kp2", KitKeyPad2},    {"kp3", KitKeyPad3},            {"kp0", KitKeyPad0},
      {"a", KitKeyA}, {"b", KitKeyB}, {"c", KitKeyC}, {"d", KitKeyD}, {"e", KitKeyE}, {"f", KitKeyF},
      {"g", KitKeyG}, {"h", KitKeyH}, {"i", KitKeyI}, {"j", KitKeyJ}, {"k", KitKeyK}, {"l", KitKeyL},
      {"m", KitKeyM}, {"n", KitKeyN}, {"o", KitKeyO}, {"p", KitKeyP}, {"q", KitKeyQ}, {"r", KitKeyR},
      {"s", KitKeyS}, {"t", KitKeyT}, {"u", KitKeyU}, {"v", KitKeyV}, {"w", KitKeyW}, {"x", KitKeyX},
      {"y", KitKeyY}, {"z", KitKeyZ}, {"shift", KitKeyLeftShift},
      {"space", KitKeySpace},   {"home", KitKeyHome},   {"plus", KitKeyPadPlus},        {"minus", KitKeyPadMinus},
  };
  return names;
}

// Words separated by blanks; "double quotes" keep blanks inside a word; a word
// beginning with # starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
  // An unclosed quote is the one failure. An empty or comment-only line succeeds with no words,
  // which runScript skips.
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // # is looked at only where a word would begin, so a#b stays one word.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    // A quote counts only at the start of a word: `a"b c"` splits into a"b and c".
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      // The quotes themselves are dropped. "" gives an empty word, and with no escape a quoted
      // word cannot contain a double quote.
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

struct Replay {
  // Counted before each pass, so the pass that ends the program is included; printState reports
  // this number.
  long long framesRun = 0;
  // Stays true once loopPass has reported the end, and runFrames then does nothing.
  bool ended = false;

  void runFrames(long long count) {
    for (long long n = 0; n < count && !ended; ++n) {
      ++framesRun;
      if (loopPass() != 0) ended = true;
    }
  }
};

// Names are tried before numbers, so "1" means KitKey1 and not code 1, while "10" is no name and
// is read as code 10.
bool parseKey(const std::string& word, int& code) {
  auto named = keyNames().find(word);
  if (named != keyNames().end()) {
    code = named->second;
    return true;
  }
  return parseWholeNumber(word, 1, 255, code);
}

bool parseButton(const std::string& word, int& button) {
  if (word == "left") {
    button = KitMouseLeft;
  } else if (word == "right") {
    button = KitMouseRight;
  } else {
    return false;
  }
  return true;
}

// Rewrites dst in place (the same file, truncated) with src's bytes, as an
// editor that saves over its file does.
bool copyInPlace(const std::string& src, const std::string& dst) {
  std::string bytes;
  std::FILE* out = nullptr;
  // The source is read in full before the destination is opened, so an unreadable source leaves
  // dst untouched.
  if (!readWholeFile(src.c_str(), bytes).ok() || !openForWriting(dst.c_str(), out).ok()) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The close stands first because && would skip it after a short write and leave the file open.
  return closeWrittenFile(out, dst.c_str()).ok() && written;
}

// A mouse position: any ints, also outside the surface.
bool parsePosition(const std::string& xWord, const std::string& yWord, int& x, int& y) {
  return parseWholeNumber(xWord, INT_MIN, INT_MAX, x) && parseWholeNumber(yWord, INT_MIN, INT_MAX, y);
}

// One script line as written, and its words, the command first.
struct ScriptLine {
  // References to the caller's line and words, so a ScriptLine must not outlive them.
  const std::string& text;
  const std::vector<std::string>& words;
};

// The commands. Each gets a line whose argument count it takes, and is false
// for a bad argument.

bool moveMouse(Replay&, const ScriptLine& line) {
  // Indexing the words is sound here and in the other commands because runCommand checks the
  // argument count first.
  int x = 0, y = 0;
  if (!parsePosition(line.words[1], line.words[2], x, y)) return false;
  headlessMoveMouse(x, y);
  return true;
}

bool setButton(const std::string& word, bool down) {
  int button = 0;
  if (!parseButton(word, button)) return false;
  headlessSetMouseButton(button, down);
  return true;
}

bool pressButton(Replay&, const ScriptLine& line) { return setButton(line.words[1], true); }
bool releaseButton(Replay&, const ScriptLine& line) { return setButton(line.words[1], false); }

bool setKey(const std::string& word, bool down) {
  int key = 0;
  if (!parseKey(word, key)) return false;
  headlessSetKey(key, down);
  return true;
}

bool keyDown(Replay&, const ScriptLine& line) { return setKey(line.words[1], true); }
bool keyUp(Replay&, const ScriptLine& line) { return setKey(line.words[1], false); }

bool dropFiles(Replay&, const ScriptLine& line) {
  std::vector<std::string> paths;
  for (size_t i = 1; i < line.words.size(); ++i) paths.push_back(absolutePath(line.words[i]));
  headlessQueueDrop(paths);
  return true;
}

// The rest of the line, as typed.
bool typeText(Replay&, const ScriptLine& line) {
  // splitReplayLine has found the command first on the line, so this meets the command and not a
  // later "text" among the typed words.
  size_t start = line.text.find("text") + 4;
  // One blank is the separator and any further ones are typed: `text  a` queues " a".
  if (start < line.text.size() && (line.text[start] == ' ' || line.text[start] == '\t')) ++start;
  // start is at most the length of the line, so a bare `text` gives an empty string here.
  std::string typed = line.text.substr(start);
  while (!typed.empty() && (typed.back() == '\r' || typed.back() == '\n')) typed.pop_back();
  headlessQueueText(typed);
  return true;
}

bool turnWheel(Replay&, const ScriptLine& line) {
  int notches = 0;
  if (!parseWholeNumber(line.words[1], INT_MIN, INT_MAX, notches)) return false;
  headlessTurnWheel(notches);
  return true;
}

bool closeWindow(Replay&, const ScriptLine&) {
  headlessCloseWindow();
  return true;
}

bool passFrames(Replay& replay, const ScriptLine& line) {
  // Without an argument one frame runs. 0 is accepted and runs none, and a large count stops early
  // when the program ends.
  long long count = 1;
  if (line.words.size() == 2 && !parseWholeNumber(line.words[1], 0, LLONG_MAX, count)) return false;
  replay.runFrames(count);
  return true;
}

// The button is down for one frame and up for the next, so a click costs two frames. Every
// argument is parsed before the mouse moves, so a bad line changes nothing.
bool click(Replay& replay, const ScriptLine& line) {
  int x = 0, y = 0;
  int button = KitMouseLeft;
  if (!parsePosition(line.words[1], line.words[2], x, y)) return false;
  if (line.words.size() == 4 && !parseButton(line.words[3], button)) return false;
  headlessMoveMouse(x, y);
  headlessSetMouseButton(button, true);
  replay.runFrames(1);
  headlessSetMouseButton(button, false);
  replay.runFrames(1);
  return true;
}

// Two frames, as for click. When the first one ends the program, as Escape does, the second is not
// run.
bool tap(Replay& replay, const ScriptLine& line) {
  int key = 0;
  if (!parseKey(line.words[1], key)) return false;
  headlessSetKey(key, true);
  replay.runFrames(1);
  headlessSetKey(key, false);
  replay.runFrames(1);
  return true;
}

bool writeShot(Replay&, const ScriptLine& line) {
  // A failure also stops the script: runScript adds its own message with the line number to the
  // one printed here.
  if (headlessWriteShot(line.words[1])) return true;
  std::fprintf(stderr, "kavrin: cannot write %s\n", line.words[1].c_str());
  return false;
}

// `copy`, `rename` and `remove` change files at once, between frames.
bool fileChanged(bool changed, const ScriptLine& line) {
  // Names the command as typed and its first path, so a failed copy shows the source even when the
  // destination was the trouble.
  if (!changed) std::fprintf(stderr, "kavrin: cannot %s %s\n", line.words[0].c_str(), line.words[1].c_str());
  return changed;
}

bool copyFile(Replay&, const ScriptLine& line) {
  return fileChanged(copyInPlace(line.words[1], line.words[2]), line);
}

bool moveFile(Replay&, const ScriptLine& line) {
  return fileChanged(renameFile(line.words[1].c_str(), line.words[2].c_str()).ok(), line);
}

bool deleteFile(Replay&, const ScriptLine& line) {
  return fileChanged(removeFile(line.words[1].c_str()).ok(), line);
}

bool printState(Replay& replay, const ScriptLine&) {
  // Flushed line by line, so a program reading through a pipe gets each state as soon as it is
  // printed.
  std::cout << stateDumpLine(replay.framesRun) << '\n' << std::flush;
  return true;
}

struct Command {
  const char* name;
  // Both counts leave out the command word itself.
  size_t fewestArguments;
  size_t mostArguments;
  bool (*run)(Replay& replay, const ScriptLine& line);
};

// The largest size_t, so the upper limit in runCommand never refuses a `drop`.
constexpr size_t kAnyCount = SIZE_MAX;

const Command kCommands[] = {
    {"move", 2, 2, moveMouse},
    {"press", 1, 1, pressButton},
    {"release", 1, 1, releaseButton},
    {"keydown", 1, 1, keyDown},
    {"keyup", 1, 1, keyUp},
    {"wheel", 1, 1, turnWheel},
    {"drop", 1, kAnyCount, dropFiles},
    {"text", 0, 0, typeText},  // a `text` line splits into the one word "text"
    {"close", 0, 0, closeWindow},
    {"frame", 0, 1, passFrames},
    {"click", 2, 3, click},
    {"tap", 1, 1, tap},
    {"shot", 1, 1, writeShot},
    {"copy", 2, 2, copyFile},
    {"rename", 2, 2, moveFile},
    {"remove", 1, 1, deleteFile},
    {"state", 0, 0, printState},
};

// Runs one command; false for an unknown command or a bad argument.
bool runCommand(Replay& replay, const ScriptLine& line) {
  for (const Command& command : kCommands) {
    if (line.words[0] != command.name) continue;
    const size_t arguments = line.words.size() - 1;
    // The first row of that name decides. The count is tested before run is called, which is what
    // lets the commands index their words.
    return arguments >= command.fewestArguments && arguments <= command.mostArguments && command.run(replay, line);
  }
  return false;
}

}  // namespace

bool splitReplayLine(const std::string& line, std::vector<std::string>& words) {
  // Typed text is taken as it stands, quotes and # included.
  size_t first = line.find_first_not_of(" \t");
  // The word has to end after "text", so `textual` is not taken for it. On a shorter line compare
  // just reports a difference.
  bool typedText = first != std::string::npos && line.compare(first, 4, "text") == 0 &&
                   (first + 4 == line.size() || line[first + 4] == ' ' || line[first + 4] == '\t');
  if (!typedText) return splitWords(line, words);
  // The typed part stays out of words, which gives the zero arguments that the `text` row expects;
  // typeText takes it from the line.
  words.assign(1, "text");
  return true;
}

std::string replayLineError(int lineNumber, const std::string& line) {
  return "replay script line " + std::to_string(lineNumber) + ": unknown command or bad argument: " + line;
}

namespace {

// One line of the script without its line feed; false once the script has no more.
bool readScriptLine(std::FILE* script, std::string& line) {
  line.clear();
  // An int, because EOF has to stay distinct from every byte value.
  int c = 0;
  while ((c = std::getc(script)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // A last line without a line feed still counts. An empty line is true with empty text; false
  // comes only at the end with nothing read.
  return c == '\n' || !line.empty();
}

// Runs the script's commands until it ends or the program does.
int runScript(std::FILE* script) {
  // The backend is chosen before programStart, which starts the kit.
  kitUseHeadless();
  if (programStart() != 0) return -1;
  Replay replay;
  std::string line;
  int lineNumber = 0;
  // ended is tested first: once the program is over, the remaining lines are neither read nor
  // checked for errors.
  while (!replay.ended && readScriptLine(script, line)) {
    // Blank and comment lines count too, so the number in a message matches the script as an
    // editor shows it.
    ++lineNumber;
    std::vector<std::string> words;
    bool split = splitReplayLine(line, words);
    if (split && words.empty()) continue;
    if (!split || !runCommand(replay, ScriptLine{line, words})) {
      std::fprintf(stderr, "kavrin: %s\n", replayLineError(lineNumber, line).c_str());
      // Its result is dropped, so that the script error decides the exit code.
      programShutdown();
      return kScriptError;
    }
  }
  if (!replay.ended) {
    // The script is over: the window is closed, as a user would close it.
    headlessCloseWindow();
    // The loop deals with a closed window in a pass, so one more is run before the shutdown.
    replay.runFrames(1);
  }
  return programShutdown();
}

}  // namespace

int runReplay(const char* scriptPath) {
  // Standard input is not closed afterwards; only a file opened below is.
  if (std::string(scriptPath) == "-") return runScript(stdin);
  std::FILE* script = nullptr;
  if (!openForReading(scriptPath, script).ok()) {
    std::fprintf(stderr, "kavrin: cannot read the replay script %s\n", scriptPath);
    return kScriptError;
  }
  // Lines are read while the program runs, so the file stays open until runScript returns.
  const int code = runScript(script);
  std::fclose(script);
  return code;
}
