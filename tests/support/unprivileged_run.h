// kavrin run by a user to whom file modes apply, for tests of files and
// folders the program may not read or write: the tests' own user, or, when
// the tests run as root (who may read and write anything), the user nobody.
//
// nobody may not reach the build: a checkout often lies in a private folder
// (a home folder, a `mktemp -d` folder). For nobody, the binary, the libraries
// of the build it loads and the sanitizer's suppressions are copied into a
// fresh folder under /tmp that every user may enter, beside the working folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

struct UnprivilegedRun {
  UnprivilegedRun();
  TempDir stage;
  std::filesystem::path work;  // the working folder, empty, open to the user
  bool asNobody = false;
  // kavrin with these arguments in the working folder, as that user.
  Launch launch(const std::vector<std::string>& args) const;

 private:
  std::string binary;
  std::vector<std::pair<std::string, std::string>> env;
};
