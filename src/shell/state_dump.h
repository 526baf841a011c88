#pragma once

#include <string>

// One line of JSON with the state after the last frame; framesRun is the
// number of loop passes so far.
std::string stateDumpLine(long long framesRun);
