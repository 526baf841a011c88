// The languages the screens speak, and which one a locale name asks for.
#pragma once

#include <string_view>

enum class Language { Japanese, English };

// Japanese for a locale name starting with "ja", and for none at all: empty,
// "C" (with or without a codeset, as "C.UTF-8") and "POSIX"; English for any
// other named language.
Language languageOfLocale(std::string_view locale);
