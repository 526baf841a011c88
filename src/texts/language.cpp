/*
 * Links the language codes, the --lang choices and the user's locale. One table, kChoices, serves
 * both directions: readLanguageChoice goes from text to choice and languageCode from language to
 * text. languageOf settles a choice into a language, asking the kit for the locale only for
 * FromLocale.
 */
#include "texts/language.h"

#include "kit/kit.h"

namespace {

struct ChoiceName {
  const char* code;
  LanguageChoice choice;
};

const ChoiceName kChoices[] = {
    {"ja", LanguageChoice::Japanese},
    {"en", LanguageChoice::English},
    {"auto", LanguageChoice::FromLocale},
};

}  // namespace

const char* languageCode(Language language) {
  const LanguageChoice named = language == Language::English ? LanguageChoice::English : LanguageChoice::Japanese;
  for (const ChoiceName& name : kChoices) {
    if (name.choice == named) return name.code;
  }
  return "";
}

// "C.UTF-8" is cut at the dot to "C" and gives Japanese; "en_US.UTF-8" gives English.
Language languageOfLocale(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find('.'));
  const bool unnamed = name.empty() || name == "C" || locale == "POSIX";
  return unnamed || locale.starts_with("ja") ? Language::Japanese : Language::English;
}

// The match is exact, and choice is left untouched on false.
bool readLanguageChoice(std::string_view text, LanguageChoice& choice) {
  for (const ChoiceName& name : kChoices) {
    if (text == name.code) {
      choice = name.choice;
      return true;
    }
  }
  return false;
}

Language languageOf(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::Japanese: return Language::Japanese;
    case LanguageChoice::English: return Language::English;
    case LanguageChoice::FromLocale: return languageOfLocale(kitMessageLocale());
  }
  return Language::Japanese;
}
