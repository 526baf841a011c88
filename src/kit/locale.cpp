// The locale the user names for messages, from the environment (and on
// Windows from the user's display language).
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/kit.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A variable's value; empty when it is not set.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

#ifdef _WIN32
std::string displayLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID id = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(id, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return "";
  std::string ascii;
  for (const wchar_t* c = name; *c; ++c) ascii += static_cast<char>(*c);  // locale names are ASCII
  return ascii;
}
#endif

}  // namespace

std::string kitMessageLocale() {
  // LANGUAGE is a list of names separated by colons; the first one counts.
  std::string_view languages = environment("LANGUAGE");
  while (!languages.empty()) {
    const std::string_view first = languages.substr(0, languages.find(':'));
    if (!first.empty()) return std::string(first);
    languages.remove_prefix(1);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view value = environment(name);
    if (!value.empty()) return std::string(value);
  }
#ifdef _WIN32
  return displayLanguage();
#else
  return "";
#endif
}
