// Windows hands a program its arguments in UTF-16 (argv has them in the ANSI
// code page, which cannot hold every file name) and opens its streams in text
// mode, which would write CR LF. kavrin.exe is a window program: started from
// Explorer it has no console; started from a console it writes there, and to
// pipes or files when the caller hands those over.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/process.h"
#include "kit/wide_text_win32.h"

namespace {

std::vector<std::string> arguments;
std::vector<char*> argumentPointers;

bool handedOver(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The streams nothing was handed over for go to the console of the program
// that started this one, when there is one.
void writeToParentConsole() {
  const bool output = handedOver(STD_OUTPUT_HANDLE);
  const bool error = handedOver(STD_ERROR_HANDLE);
  if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) std::freopen("CONOUT$", "w", stdout);
  if (!error) std::freopen("CONOUT$", "w", stderr);
}

void readWideArguments(int& argc, char**& argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;
  arguments.clear();
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  LocalFree(wide);
  argumentPointers.clear();
  for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);
  argc = count;
  argv = argumentPointers.data();
}

}  // namespace

void kitTakeProcess(int& argc, char**& argv) {
  writeToParentConsole();
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  readWideArguments(argc, argv);
}
