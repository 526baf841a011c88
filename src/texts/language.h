// The languages the screens speak, and how one is chosen: named on the command
// line, or taken from the locale the user names for messages.
#pragma once

#include <string_view>

enum class Language { Japanese, English };

// "ja" or "en": the language's code on the command line and in the state dump.
const char* languageCode(Language language);

// Japanese for a locale name starting with "ja", and for none at all: empty,
// "C" (with or without a codeset, as "C.UTF-8") and "POSIX"; English for any
// other named language.
Language languageOfLocale(std::string_view locale);

// --lang's value: a language's code, or "auto" for the user's locale.
enum class LanguageChoice { Japanese, English, FromLocale };
// False for any other text.
bool readLanguageChoice(std::string_view text, LanguageChoice& choice);
// The language chosen; for FromLocale, the one the user's locale asks for now.
Language languageOf(LanguageChoice choice);
