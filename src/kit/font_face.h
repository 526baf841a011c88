// Where the kit's Japanese gothic face is: fontconfig on Linux
// (font_face_fontconfig.cpp), fixed places on Windows (font_face_win32.cpp).
#pragma once

#include <string>

// The face's file and its index within a collection; false when none is there.
bool findJapaneseFace(std::string& faceFile, int& faceIndex);

// Tells the user which face is missing and where it was looked for.
void reportJapaneseFaceMissing();
