// The replay driver: the whole program on the headless backend, its input read
// from a script, state dumps on standard output.
#include "app/replay.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/state_dump.h"
#include "kit/headless.h"
#include "kit/kit.h"

namespace {

constexpr int kScriptError = 2;

// Names are looked up before numbers, so a digit names the key it stands on: "1" gives code 2, not
// 1. The table is built on the first call and kept.
const std::map<std::string, int>& keyNames() {
  static const std::map<std::string, int> names = {
      {"escape", 1},  {"enter", 28},  {"backspace", 14}, {"delete", 211}, {"left", 203}, {"right", 205},
      {"up", 200},    {"down", 208},  {"1", 2},          {"2", 3},        {"3", 4},      {"4", 5},
      {"5", 6},       {"6", 7},       {"7", 8},          {"8", 9},        {"9", 10},     {"0", 11},
      {"kp7", 71},    {"kp8", 72},    {"kp9", 73},       {"kp4", 75},     {"kp5", 76},   {"kp6", 77},
      {"kp1", 79},    {"kp2", 80},    {"kp3", 81},       {"kp0", 82},
  };
  return names;
}

// The whole word must be a decimal number from low to high. On failure value keeps what it held,
// so a caller can set a default first.
bool parseInt(const std::string& word, long long low, long long high, long long& value) {
  // strtoll reads an empty word as 0 with end on the terminator, which would pass the checks
  // below.
  if (word.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Words separated by blanks; "double quotes" keep blanks inside a word; a word
// beginning with # starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Tested only where a word begins, so a#b stays one word while a #b ends after a.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      // The word runs to the next quote, with no escapes. "" gives an empty word, and "a"b gives
      // two words, a and b.
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

// Counts the passes of the main loop and remembers when it has ended. After that runFrames does
// nothing, so a command of several frames, such as click, can be cut short without checks of its
// own.
struct Replay {
  long long framesRun = 0;
  bool ended = false;

  void runFrames(long long count) {
    for (long long n = 0; n < count && !ended; ++n) {
      // Counted before the pass, so the frame that ends the loop is included.
      ++framesRun;
      if (loopPass() != 0) ended = true;
    }
  }
};

// Takes a key's name, or else its code from 1 to 255: "7" is found as a name and gives 8, while
// "12" is no name and gives 12.
bool parseKey(const std::string& word, int& code) {
  auto named = keyNames().find(word);
  if (named != keyNames().end()) {
    code = named->second;
    return true;
  }
  long long value = 0;
  if (!parseInt(word, 1, 255, value)) return false;
  code = static_cast<int>(value);
  return true;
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

std::string absolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

// Rewrites dst in place (the same file, truncated) with src's bytes, as an
// editor that saves over its file does.
bool copyInPlace(const std::string& src, const std::string& dst) {
  std::ifstream in(src, std::ios::binary);
  if (!in) return false;
  // All of src is read before dst is opened, because opening with "wb" empties it. Copying a file
  // onto itself therefore keeps its bytes, and an unreadable src leaves dst untouched.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::FILE* out = std::fopen(dst.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its result also tells
  // of buffered bytes that could not be written.
  return std::fclose(out) == 0 && written;
}

// The file changes of `copy`, `rename` and `remove`, done at once between frames.
bool changeFile(const std::string& command, const std::vector<std::string>& words) {
  if (command == "copy") return copyInPlace(words[1], words[2]);
  if (command == "rename") return std::rename(words[1].c_str(), words[2].c_str()) == 0;
  std::error_code error;
  // Removing a file that does not exist sets no error but returns false, so it fails the command
  // too.
  return std::filesystem::remove(words[1], error) && !error;
}

// Runs one command; false for an unknown command or a bad argument.
bool runCommand(Replay& replay, const std::string& line, const std::vector<std::string>& words) {
  const std::string& command = words[0];
  // The command itself is not counted. words holds at least one word here, since runReplay skips
  // lines without any.
  const size_t argc = words.size() - 1;
  long long x = 0, y = 0;
  int button = 0, key = 0;
  if (command == "move") {
    // Both numbers are read before the mouse moves, so a bad one changes nothing, and the int
    // range keeps the casts below exact.
    if (argc != 2 || !parseInt(words[1], INT_MIN, INT_MAX, x) || !parseInt(words[2], INT_MIN, INT_MAX, y)) {
      return false;
    }
    headlessMoveMouse(static_cast<int>(x), static_cast<int>(y));
  } else if (command == "press" || command == "release") {
    if (argc != 1 || !parseButton(words[1], button)) return false;
    headlessSetMouseButton(button, command == "press");
  } else if (command == "keydown" || command == "keyup") {
    if (argc != 1 || !parseKey(words[1], key)) return false;
    headlessSetKey(key, command == "keydown");
  } else if (command == "drop") {
    if (argc == 0) return false;
    std::vector<std::string> paths;
    for (size_t i = 1; i < words.size(); ++i) paths.push_back(absolutePath(words[i]));
    headlessQueueDrop(paths);
  } else if (command == "text") {
    // The rest of the line, as typed.
    size_t start = line.find("text") + 4;
    // Only one blank separates the command from its text; further ones are typed. With two blanks
    // before hi, the text is " hi".
    if (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::string typed = line.substr(start);
    while (!typed.empty() && (typed.back() == '\r' || typed.back() == '\n')) typed.pop_back();
    headlessQueueText(typed);
  } else if (command == "close") {
    if (argc != 0) return false;
    headlessCloseWindow();
  } else if (command == "frame") {
    long long count = 1;
    // Without an argument count stays 1; 0 is accepted and runs no frame.
    if (argc > 1 || (argc == 1 && !parseInt(words[1], 0, LLONG_MAX, count))) return false;
    replay.runFrames(count);
  } else if (command == "click") {
    button = KitMouseLeft;
    if ((argc != 2 && argc != 3) || !parseInt(words[1], INT_MIN, INT_MAX, x) ||
        !parseInt(words[2], INT_MIN, INT_MAX, y) || (argc == 3 && !parseButton(words[3], button))) {
      return false;
    }
    headlessMoveMouse(static_cast<int>(x), static_cast<int>(y));
    headlessSetMouseButton(button, true);
    // The press and the release each get a frame of their own. Set back to back, they would leave
    // the button up again before any pass ran.
    replay.runFrames(1);
    headlessSetMouseButton(button, false);
    replay.runFrames(1);
  } else if (command == "tap") {
    if (argc != 1 || !parseKey(words[1], key)) return false;
    headlessSetKey(key, true);
    replay.runFrames(1);
    headlessSetKey(key, false);
    replay.runFrames(1);
  } else if (command == "shot") {
    if (argc != 1) return false;
    if (!headlessWriteShot(words[1])) {
      // This gives the cause; returning false then makes runReplay print the script line and stop.
      std::fprintf(stderr, "kavrin: cannot write %s\n", words[1].c_str());
      return false;
    }
  } else if (command == "copy" || command == "rename" || command == "remove") {
    if (argc != (command == "remove" ? 1u : 2u)) return false;
    if (!changeFile(command, words)) {
      std::fprintf(stderr, "kavrin: cannot %s %s\n", command.c_str(), words[1].c_str());
      return false;
    }
  } else if (command == "state") {
    if (argc != 0) return false;
    // Flushed at once, so whoever feeds the script through a pipe can read the state before
    // sending the next line.
    std::cout << stateDumpLine(replay.framesRun) << '\n' << std::flush;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// For a typed-text line words holds just "text", and runCommand takes the rest from the line
// itself, so an unclosed quote there is no error. A blank or the line's end must follow: "texts"
// is split like any other line.
bool splitReplayLine(const std::string& line, std::vector<std::string>& words) {
  // Typed text is taken as it stands, quotes and # included.
  size_t first = line.find_first_not_of(" \t");
  bool typedText = first != std::string::npos && line.compare(first, 4, "text") == 0 &&
                   (first + 4 == line.size() || line[first + 4] == ' ' || line[first + 4] == '\t');
  if (!typedText) return splitWords(line, words);
  words.assign(1, "text");
  return true;
}

int runReplay(const char* scriptPath) {
  std::ifstream file;
  std::istream* script = &std::cin;
  if (std::string(scriptPath) != "-") {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "kavrin: cannot read the replay script %s\n", scriptPath);
      return kScriptError;
    }
    script = &file;
  }
  // The backend has to be chosen before programStart, which starts the kit.
  kitUseHeadless();
  if (programStart() != 0) return -1;
  Replay replay;
  std::string line;
  int lineNumber = 0;
  // Once the loop has ended, the remaining lines are neither read nor checked.
  while (!replay.ended && std::getline(*script, line)) {
    // Blank and comment lines count too, so the number in the message matches the script.
    ++lineNumber;
    std::vector<std::string> words;
    bool split = splitReplayLine(line, words);
    if (split && words.empty()) continue;
    if (!split || !runCommand(replay, line, words)) {
      std::fprintf(stderr, "kavrin: replay script line %d: unknown command or bad argument: %s\n", lineNumber,
                   line.c_str());
      // The shutdown's own exit code is dropped in favour of the script error.
      programShutdown();
      return kScriptError;
    }
  }
  if (!replay.ended) {
    // The script is over: the window is closed, as a user would close it.
    headlessCloseWindow();
    // The loop sees the closed window only in a pass, so one more is run before shutdown.
    replay.runFrames(1);
  }
  return programShutdown();
}
