// libFuzzer target for the replay script's line splitting. Each input is a
// script; every line that splits must split again to the same words once they
// are written back out (quoted where they may be).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/replay.h"

namespace {

// A word as a script line would hold it: quoted, unless it holds a quote and
// so can only have come from an unquoted word.
std::string written(const std::string& word) {
  if (word.find('"') != std::string::npos) return word;
  return "\"" + word + "\"";
}

void checkLine(const std::string& line) {
  std::vector<std::string> words;
  if (!splitReplayLine(line, words) || words.empty()) return;
  if (words[0] == "text" && words.size() == 1) return;  // typed text: the rest of the line as it stands
  std::string again;
  for (const std::string& word : words) again += written(word) + " ";
  std::vector<std::string> reread;
  if (!splitReplayLine(again, reread) || reread != words) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    checkLine(script.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
