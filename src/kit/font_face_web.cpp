// The Japanese gothic face in a web page: IPAGothic, served beside the page and
// put in the program's file system by the page before the program starts.
#include <cstdio>

#include "kit/files.h"
#include "kit/font_face.h"

namespace {
constexpr const char* kPageFace = "/fonts/ipag.ttf";
}

bool findJapaneseFace(std::string& faceFile, int& faceIndex) {
  if (fileStamp(kPageFace).kind != FileKind::Regular) return false;
  faceFile = kPageFace;
  faceIndex = 0;
  return true;
}

void reportJapaneseFaceMissing() {
  std::fprintf(stderr, "kavrin: the page could not load its Japanese font (%s)\n", kPageFace);
}
