// The web unit tests start as the program does: the process taken over by the
// kit first (in a page, the file system's mask of permissions).
#include <gtest/gtest.h>

#include "kit/process.h"

int main(int argc, char** argv) {
  kitTakeProcess(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
