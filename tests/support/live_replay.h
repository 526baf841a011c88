// `kavrin --replay -` fed through a pipe, for tests that act between two parts
// of a script: read files, limit the process, decide the next step.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

struct LiveReplay {
  // Starts the program in workDir; its standard error goes to errPath. A
  // failed allocation comes back as null in the sanitizer build too.
  LiveReplay(const std::filesystem::path& workDir, const std::string& errPath);
  ~LiveReplay();
  LiveReplay(const LiveReplay&) = delete;
  LiveReplay& operator=(const LiveReplay&) = delete;

  // Sends script lines followed by one `state` and returns that dump (null
  // when the program has ended, or sent none within the run limit: that fails
  // the test).
  nlohmann::json run(const std::string& lines);
  // Closes the script and waits for the program; its exit code (-1 when it did
  // not end within the run limit and was stopped, which fails the test).
  int finish();

  pid_t pid = -1;
  std::FILE* script = nullptr;  // the program's standard input
  int dumps = -1;               // its standard output
  std::string unread;           // what came from it after the last full line
};
