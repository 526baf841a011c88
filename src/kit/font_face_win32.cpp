// The Japanese gothic face on Windows: IPAGothic shipped beside kavrin.exe,
// otherwise the gothic faces Windows installs, in this order.
#include <windows.h>

#include <cstdio>
#include <string>

#include "kit/font_face.h"
#include "kit/wide_text_win32.h"

namespace {

const wchar_t kShippedFace[] = L"ipag.ttf";
const wchar_t* const kSystemFaces[] = {L"msgothic.ttc", L"meiryo.ttc", L"YuGothM.ttc"};

std::wstring programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring systemFontFolder() {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(windows, length) + L"\\Fonts\\";
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool findJapaneseFace(std::string& faceFile, int& faceIndex) {
  std::wstring candidates[1 + std::size(kSystemFaces)];
  candidates[0] = programFolder() + kShippedFace;
  const std::wstring fonts = systemFontFolder();
  for (size_t i = 0; i < std::size(kSystemFaces); ++i) candidates[i + 1] = fonts + kSystemFaces[i];
  for (const std::wstring& candidate : candidates) {
    if (!isFile(candidate)) continue;
    faceFile = narrow(candidate);
    faceIndex = 0;  // the gothic face comes first in each collection
    return true;
  }
  return false;
}

// Said on standard error when the program has one; started from Explorer it
// has none, and a message box says it instead.
void reportJapaneseFaceMissing() {
  const std::string message = "kavrin: no Japanese font was found: neither " + narrow(programFolder() + kShippedFace) +
                              " nor msgothic.ttc, meiryo.ttc or YuGothM.ttc in " + narrow(systemFontFolder());
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  MessageBoxW(nullptr, widen(message).c_str(), L"Kavrin", MB_OK | MB_ICONERROR);
}
