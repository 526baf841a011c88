/*
 * Picks the screen language from a locale name, dropping the codeset before comparing with "C".
 */
#include "ui/language.h"

Language languageOfLocale(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find('.'));
  const bool unnamed = name.empty() || name == "C" || locale == "POSIX";
  return unnamed || locale.starts_with("ja") ? Language::Japanese : Language::English;
}
