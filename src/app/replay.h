#pragma once

// Runs the program on the headless backend with input from a replay script
// ("-" for standard input); the result is the program's exit code, or 2 for a
// script error.
int runReplay(const char* scriptPath);
