#pragma once

#include <string>
#include <vector>

// Runs the program on the headless backend with input from a replay script
// ("-" for standard input); the result is the program's exit code, or 2 for a
// script error.
int runReplay(const char* scriptPath);

// The words of one script line: blank-separated, "double quotes" keep blanks
// inside a word, a word beginning with # starts a comment; a `text` line is the
// one word "text" (its typed text is the rest of the line). False for an
// unclosed quote; no words for a blank or comment line.
bool splitReplayLine(const std::string& line, std::vector<std::string>& words);

// What a replay says (after "kavrin: ") when it stops at a line it cannot run:
// one that does not split, an unknown command or a bad argument.
std::string replayLineError(int lineNumber, const std::string& line);
