// Windows speaks UTF-16 at its wide calls; the program keeps UTF-8 inside.
#pragma once

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
