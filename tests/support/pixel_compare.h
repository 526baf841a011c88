// Comparing pictures read back from the program's files.
#pragma once

#include <gtest/gtest.h>

#include "support/test_support.h"

// Part of a picture: w x h from (left, top).
Pixels crop(const Pixels& p, int left, int top, int w, int h);
// Equal where it shows: the same alpha, and the same colour unless fully transparent.
::testing::AssertionResult samePixels(const Pixels& expected, const Pixels& actual);
